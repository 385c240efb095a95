// The pictures of the simulated photo library, which the photo-library picker shows: none
// until a test or a host puts some there, in the order they are shown (newest last, as the
// system's grid shows them).
//
// One instance per service context; main thread.
#pragma once

#include <memory>
#include <vector>

#include "platform/gfx/UIImage.hpp"

namespace pf {

class PhotoLibraryContents {
public:
    static std::shared_ptr<PhotoLibraryContents> shared();

    const std::vector<UIImage>& photos() const { return m_photos; }
    void setPhotos(std::vector<UIImage> photos) { m_photos = std::move(photos); }

private:
    std::vector<UIImage> m_photos;
};

}  // namespace pf
