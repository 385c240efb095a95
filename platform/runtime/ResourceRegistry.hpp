// Resources that are code rather than files: nib and storyboard factories, images made in
// memory. Each is registered under (kind, bundle name, name) as a type-erased value that the
// layer which registers it also reads back (a UI layer stores its factory objects; the
// image layer its images).
//
// Two bundles may hold the same name with different contents ("ChatController" exists in the
// framework's bundle and the host's), so look-ups name the library bundle and a policy that
// says whether the host's main bundle is asked first, second, or not at all.
//
// Belongs to the service context; registration and look-up are thread-safe.
#pragma once

#include <any>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/Error.hpp"

namespace pf {

inline constexpr const char* kNibKind = "nib";
inline constexpr const char* kStoryboardKind = "storyboardc";
inline constexpr const char* kImageKind = "image";

enum class LookupPolicy { hostFirst, libraryFirst, libraryOnly, hostOnly };

class ResourceRegistry {
public:
    static std::shared_ptr<ResourceRegistry> shared();

    // Registers (or replaces) a resource.
    void add(std::string kind, std::string bundleName, std::string name, std::any resource);
    bool has(std::string_view kind, std::string_view bundleName, std::string_view name) const;
    std::optional<std::any> find(std::string_view kind, std::string_view bundleName,
                                 std::string_view name) const;

    // The resource as a T; none when absent. A resource of another type is a programming error.
    template <class T>
    std::optional<T> get(std::string_view kind, std::string_view bundleName, std::string_view name) const {
        auto found = find(kind, bundleName, name);
        if (!found) {
            return std::nullopt;
        }
        if (const T* typed = std::any_cast<T>(&*found)) {
            return *typed;
        }
        fatal("ResourceRegistry: " + std::string(kind) + " \"" + std::string(name) + "\" of bundle \"" +
              std::string(bundleName) + "\" is not of the expected type");
    }

    // Which bundle serves `name` of `kind`: the main bundle or `library`, as `policy` says;
    // nullptr when neither it asks holds it. See Bundle::has.
    static std::shared_ptr<Bundle> locate(std::string_view kind, std::string_view name,
                                          const std::shared_ptr<Bundle>& library,
                                          LookupPolicy policy = LookupPolicy::hostFirst);

    // The registered resource of the bundle that locate() chooses.
    template <class T>
    std::optional<T> resolve(std::string_view kind, std::string_view name,
                             const std::shared_ptr<Bundle>& library,
                             LookupPolicy policy = LookupPolicy::hostFirst) const {
        auto bundle = locate(kind, name, library, policy);
        if (!bundle) {
            return std::nullopt;
        }
        return get<T>(kind, bundle->name(), name);
    }

private:
    using Key = std::tuple<std::string, std::string, std::string>;
    mutable std::mutex m_mutex;
    std::map<Key, std::any> m_resources;
};

}  // namespace pf
