#include "apps/console_host/SampleHostAnswers.hpp"

#include <vector>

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

}  // namespace console_host
