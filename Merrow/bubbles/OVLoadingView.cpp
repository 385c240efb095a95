#include "Merrow/bubbles/OVLoadingView.hpp"

#include "Merrow/theme/OVAppearanceManager.hpp"
#include "platform/runtime/Json.hpp"

namespace {

constexpr const char* kTypingAnimationName = "typingAnimation";
constexpr const char* kTypeKey = "ty";

// The animation document as compact JSON text for the player, with each object's type key
// ("ty") written before its other keys: the player reads the members of a layer or shape only
// after its type, and a parsed document keeps its keys sorted, which puts "c", "it", "ks" and
// the like first. None when a value cannot be written.
bool appendAnimationJson(const pf::Value& value, std::string& out) {
    if (const auto* array = value.asArray()) {
        out += '[';
        for (std::size_t i = 0; i < array->size(); ++i) {
            out += i == 0 ? "" : ",";
            if (!appendAnimationJson((*array)[i], out)) {
                return false;
            }
        }
        out += ']';
        return true;
    }
    if (const auto* object = value.asObject()) {
        out += '{';
        bool first = true;
        auto member = [&](const std::string& key, const pf::Value& member) {
            auto name = pf::writeJson(pf::Value(key));
            if (!name) {
                return false;
            }
            out += first ? "" : ",";
            first = false;
            out += *name + ":";
            return appendAnimationJson(member, out);
        };
        if (auto type = object->find(kTypeKey); type != object->end() && !member(type->first, type->second)) {
            return false;
        }
        for (const auto& [key, item] : *object) {
            if (key != kTypeKey && !member(key, item)) {
                return false;
            }
        }
        out += '}';
        return true;
    }
    auto text = pf::writeJson(value);
    if (!text) {
        return false;
    }
    out += *text;
    return true;
}

}  // namespace

std::shared_ptr<pf::VectorAnimationView> OVLoadingView::createAnimation() {
    const auto theme = OVAppearanceManager::shared()->appearance;
    const auto& options = theme ? theme->bubbleAppearance : nullptr;
    const auto& typing = options ? options->typingAnimation : nullptr;
    if (!typing || !typing->animationJSON) {
        return std::make_shared<pf::VectorAnimationView>();
    }
    // The text is written again only when the theme's document changes: a typing bubble sets
    // its animation up each time its row comes into view.
    struct WrittenDocument {
        pf::Object document;
        std::string text;
        bool written = false;
    };
    thread_local WrittenDocument last;
    if (!last.written || last.document != *typing->animationJSON) {
        last.document = *typing->animationJSON;
        last.text.clear();
        last.written = appendAnimationJson(pf::Value(last.document), last.text);
        if (!last.written) {
            return std::make_shared<pf::VectorAnimationView>();
        }
    }
    return pf::VectorAnimationView::withJSON(last.text, kTypingAnimationName);
}
