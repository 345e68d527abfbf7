// A place on the Home page that holds one part at a time. The part is built again only when what it is made of
// (its key) changed; a page without it hides the place and keeps the part, so that it shows again unbuilt while
// its key stays the same. Parts that update themselves are kept under a key that names them; they stay their
// owner's, and wait hidden in the place while another part shows.
#pragma once

#include "SorvelApp/Toolkit/Box.h"

#include <QtCore/QPointer>

#include <memory>
#include <utility>

namespace sorvel {

class HomeSlot : public Box {
    Q_OBJECT

public:
    // Parts that leave wait in `retired` (hidden, off the page) until they are deleted.
    explicit HomeSlot(QWidget* retired, QWidget* parent = nullptr);
    ~HomeSlot() override;

    // Shows the part `make()` builds (none when it answers null), unless the part shown was built for an equal key.
    template <class Key, class Make>
    QWidget* show(Key key, Make&& make) {
        if (const auto* held = dynamic_cast<const Held<Key>*>(key_.get()); held && held->key == key) {
            setVisible(part_ != nullptr);
            return part_;
        }
        key_ = std::make_unique<Held<Key>>(std::move(key));
        place(std::forward<Make>(make)(), true);
        return part_;
    }
    // Shows a part that updates itself, kept as long as it is the one given. It stays the caller's: replaced, it
    // waits hidden here until it is given again or its owner deletes it.
    void keep(QWidget* part);
    // Hides the place; its part and key stay for the next show.
    void clear();
    QWidget* part() const { return part_; }
    // Takes `part` off the page now and deletes it in a later turn of the event loop: it may be inside the click
    // that got here, and deleting a large part is work of its own.
    static void retire(QWidget* part, QWidget* retired);

private:
    struct KeyBase {
        virtual ~KeyBase() = default;
    };
    template <class Key>
    struct Held : KeyBase {
        explicit Held(Key made) : key(std::move(made)) {}
        Key key;
    };

    // `owned`: the place deletes the part once another replaces it.
    void place(QWidget* part, bool owned);

    QPointer<QWidget> retired_;
    std::unique_ptr<KeyBase> key_;
    QPointer<QWidget> part_;
    bool owned_ = false;
};

}  // namespace sorvel
