// The pictures sent in the current run, by message id, so that a photo answer is shown
// without decoding its stored JPEG again.
//
// One instance per process (shared(), kept in the service context, so tests start empty); it
// lives in memory only and is never emptied or bounded. Main thread, no lock.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/gfx/UIImage.hpp"

class TemporaryCacheImageManager {
public:
    static std::shared_ptr<TemporaryCacheImageManager> shared();

    std::map<std::string, pf::UIImage, std::less<>> cache;
};
