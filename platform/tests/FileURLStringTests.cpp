#include "platform/FileURLString.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

TEST(FileURLStringTest, AbsoluteStrings) {
    struct Case {
        FileURL url;
        std::string text;
    };
    // A directory gains a trailing slash in the text, except the root, whose path already ends in
    // one.
    const std::vector<Case> cases = {
        {FileURL("/Users/u/My Folder", true), "file:///Users/u/My%20Folder/"},
        {FileURL("/Users/u/a.txt"), "file:///Users/u/a.txt"},
        {FileURL("/", true), "file:///"},
        {FileURL("/Caf\u00e9/100%"), "file:///Caf%C3%A9/100%25"},
        {FileURL("/a?b#c"), "file:///a%3Fb%23c"},
        {FileURL("/x/\xFF"), "file:///x/%FF"},  // names are bytes and stay so
        {FileURL("/keep-._~!$&'()*+,;=:@"), "file:///keep-._~!$&'()*+,;=:@"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileURLString::absoluteString(c.url), c.text);
        EXPECT_EQ(FileURLString::parse(c.text), c.url) << c.text;
    }
}

TEST(FileURLStringTest, ParsingIsStrict) {
    EXPECT_EQ(FileURLString::parse("file://localhost/etc/hosts"), FileURL("/etc/hosts"));
    // Repeated trailing slashes collapse into one mark that the path is a directory.
    EXPECT_EQ(FileURLString::parse("file:///a/b//"), FileURL("/a/b", true));
    for (const char* text : {"", "/etc/hosts", "http://example.com/a", "file://host/a", "file:/a", "file:///a?q",
                             "file:///a#f", "file:///a%2", "file:///a%zz", "file:///a%00b"})
        EXPECT_EQ(FileURLString::parse(text), std::nullopt) << text;
    // A NUL byte can name no file, written raw or escaped.
    for (std::string_view text : {std::string_view("file:///a\0b/", 12), std::string_view("file:///a%00b")})
        EXPECT_EQ(FileURLString::parse(text), std::nullopt) << text.size();
}

}  // namespace
}  // namespace sorvel
