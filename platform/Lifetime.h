// Answers posted back for an owner run only while the owner lives. Workers and other owners' callbacks carry a
// guarded call; the check and the call both happen on the main thread, where the owner also ends, so an answer
// never runs against an owner being torn down. Owners end their lifetime first thing in their destructor.
#pragma once

#include "platform/MainThreadExecutor.h"

#include <functional>
#include <memory>
#include <utility>

namespace sorvel {

class Lifetime {
public:
    Lifetime() = default;
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    // From now on no guarded call runs. Main thread only.
    void end() { token_.reset(); }
    bool ended() const { return token_ == nullptr; }

    // `call` wrapped so that it does nothing once this lifetime has ended. Made on the main thread; the wrapped
    // call is run there too.
    template <class Call>
    auto guard(Call call) const {
        return [token = std::weak_ptr<const char>(token_), call = std::move(call)](auto&&... arguments) mutable {
            if (!token.expired()) call(std::forward<decltype(arguments)>(arguments)...);
        };
    }

    // The same for a call with an answer: `otherwise` is the answer once this lifetime has ended.
    template <class Call, class Answer>
    auto guard(Call call, Answer otherwise) const {
        return [token = std::weak_ptr<const char>(token_), call = std::move(call),
                otherwise = std::move(otherwise)](auto&&... arguments) mutable -> Answer {
            if (token.expired()) return otherwise;
            return call(std::forward<decltype(arguments)>(arguments)...);
        };
    }

    // Posts guarded steps to the main thread. Made on the main thread; the poster may then be called from any.
    std::function<void(std::function<void()>)> poster(MainThreadExecutor& executor) const {
        return [&executor, token = std::weak_ptr<const char>(token_)](std::function<void()> step) {
            executor.post([token, step = std::move(step)] {
                if (!token.expired()) step();
            });
        };
    }

private:
    std::shared_ptr<const char> token_ = std::make_shared<const char>(0);
};

}  // namespace sorvel
