// A value Home's facts read: its owner's, read in place so that a refresh copies none of it (thousands of
// locations, a selection of as many paths), or one the facts hold themselves (a test's, a preview's). Changing it
// makes it the facts' own first. The owner's value must outlast the facts.
#pragma once

#include <memory>
#include <utility>

namespace sorvel {

template <class T>
class HomeFactRef {
public:
    HomeFactRef() = default;
    HomeFactRef(T value) : owned_(std::make_shared<T>(std::move(value))), read_(owned_.get()) {}

    // The owner's value, read where it lives.
    static HomeFactRef of(const T& value) {
        HomeFactRef ref;
        ref.read_ = &value;
        return ref;
    }

    const T& get() const { return read_ ? *read_ : empty(); }
    operator const T&() const { return get(); }
    const T& operator*() const { return get(); }
    const T* operator->() const { return &get(); }
    T& operator*() { return own(); }
    T* operator->() { return &own(); }

protected:
    T& own() {
        if (!owned_ || owned_.use_count() > 1) {
            owned_ = std::make_shared<T>(get());
            read_ = owned_.get();
        }
        return *owned_;
    }

private:
    static const T& empty() {
        static const T value{};
        return value;
    }

    std::shared_ptr<T> owned_;
    const T* read_ = nullptr;
};

}  // namespace sorvel
