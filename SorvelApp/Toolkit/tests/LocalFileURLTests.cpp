#include <gtest/gtest.h>

#include "SorvelApp/Toolkit/LocalFileURL.h"

#include <QtCore/QMimeData>

namespace sorvel {
namespace {

// A dragged file's link names the file the bytes name, also when they are not valid UTF-8.
TEST(LocalFileURL, KeepsEveryByteOfThePath) {
    const std::string raw = "/tmp/caf\xC3\xA9 \xFF\xFEname%.txt";
    const QUrl url = localFileURL(raw);
    EXPECT_TRUE(url.isValid());
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_EQ(url.toEncoded(), QByteArray("file:///tmp/caf%C3%A9%20%FF%FEname%25.txt"));
    const QByteArray back = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    EXPECT_EQ(back.toStdString(), raw);

    // As a drag carries it.
    QMimeData mime;
    mime.setUrls({url});
    EXPECT_EQ(mime.data(QStringLiteral("text/uri-list")).trimmed(), url.toEncoded());

    // A plain name reads back as itself.
    EXPECT_EQ(localFileURL("/home/me/Résumé.pdf").toLocalFile(), QStringLiteral("/home/me/Résumé.pdf"));
    EXPECT_EQ(localFileURL("/home/me/Résumé.pdf"), QUrl::fromLocalFile(QStringLiteral("/home/me/Résumé.pdf")));
}

}  // namespace
}  // namespace sorvel
