// What the example hosts answer when a sample bot asks its host: the options of the "topic"
// question and the outcome of the sample asynchronous task. One place, so that every host
// plays the sample bots the same way.
#pragma once

#include "Merrow/sdkapi/OVWorkflowManagerAsyncTaskResponse.hpp"
#include "Merrow/sdkapi/OVWorkflowManagerDataSourceResponse.hpp"

namespace console_host {

OVWorkflowManagerDataSourceResponse sampleInputOptions();
OVWorkflowManagerAsyncTaskResponse sampleTaskResponse();

}  // namespace console_host
