#include "apps/console_host/SampleHostAnswers.hpp"

#include <vector>

#include "platform/store/StoreError.hpp"

namespace console_host {

OVWorkflowManagerDataSourceResponse sampleInputOptions() {
    return OVWorkflowManagerDataSourceResponse::customInputOptions(
        {OVInputOption("Travel", std::nullopt, std::nullopt, OVInputOptionItemValueType::string("travel")),
         OVInputOption("Food", std::nullopt, std::nullopt, OVInputOptionItemValueType::string("food")),
         OVInputOption("Music", std::nullopt, std::nullopt, OVInputOptionItemValueType::string("music"))});
}

OVWorkflowManagerAsyncTaskResponse sampleTaskResponse() {
    return OVWorkflowManagerAsyncTaskResponse::default_(std::vector{OVContextObject("level", "gold")});
}

std::string storeOpenProblem(const std::filesystem::path& folder, const std::string& noun,
                             const std::string& option, const pf::Error& error) {
    const std::string named = "The " + noun + " " + folder.string();
    if (error.domain == pf::kStoreErrorDomain) {
        switch (static_cast<pf::StoreErrorCode>(error.code)) {
            case pf::StoreErrorCode::InUse:
                return named + " is in use by another program: " + error.localizedDescription +
                       ". One program at a time can use it; end the other one or choose another " +
                       (noun == "home" ? "home" : "folder") + " with " + option + ".";
            case pf::StoreErrorCode::ReadOnly:
                return named + " is read-only: " + error.localizedDescription + ". Choose a " +
                       (noun == "home" ? "home" : "folder") + " that can be written with " + option + ".";
            default:
                break;
        }
    }
    return named + " holds a store that cannot be opened: " + error.localizedDescription + ".";
}

}  // namespace console_host
