/*
 * Lets the caller's closure fill the new object; an empty closure is skipped.
 */
#include "Merrow/photo/OVImageViewerConfiguration.hpp"

OVImageViewerConfiguration::OVImageViewerConfiguration(
    const std::function<void(OVImageViewerConfiguration&)>& configurationClosure) {
    if (configurationClosure) {
        configurationClosure(*this);
    }
}
