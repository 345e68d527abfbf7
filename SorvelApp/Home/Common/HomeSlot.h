// A place on the Home page that holds one part at a time. The part is built again only when what it is made of
// (its key) changed; a page without it empties the place. Parts that update themselves are kept under a key that
// names them.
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
        if (const auto* held = dynamic_cast<const Held<Key>*>(key_.get()); held && held->key == key) return part_;
        key_ = std::make_unique<Held<Key>>(std::move(key));
        place(std::forward<Make>(make)());
        return part_;
    }
    // Shows a part that updates itself, kept as long as it is the one given.
    void keep(QWidget* part);
    void clear();
    QWidget* part() const { return part_; }

private:
    struct KeyBase {
        virtual ~KeyBase() = default;
    };
    template <class Key>
    struct Held : KeyBase {
        explicit Held(Key made) : key(std::move(made)) {}
        Key key;
    };

    void place(QWidget* part);

    QPointer<QWidget> retired_;
    std::unique_ptr<KeyBase> key_;
    QPointer<QWidget> part_;
};

}  // namespace sorvel
