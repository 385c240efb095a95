#include "platform/gfx/ImageSizeReader.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace pf {

namespace {

using Status = ImageHeaderSize::Status;

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::array<std::uint8_t, 4> kIhdr = {'I', 'H', 'D', 'R'};
constexpr std::array<std::uint8_t, 6> kGif87 = {'G', 'I', 'F', '8', '7', 'a'};
constexpr std::array<std::uint8_t, 6> kGif89 = {'G', 'I', 'F', '8', '9', 'a'};
constexpr std::array<std::uint8_t, 2> kJpegStart = {0xFF, 0xD8};

// Whether `bytes` begin with `signature`: `found` when they hold all of it, `incomplete` when
// they are a shorter start of it, `notAPicture` otherwise.
template <std::size_t N>
Status matches(std::span<const std::uint8_t> bytes, const std::array<std::uint8_t, N>& signature) {
    const std::size_t n = std::min(bytes.size(), N);
    if (!std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n), signature.begin())) {
        return Status::notAPicture;
    }
    return n == N ? Status::found : Status::incomplete;
}

std::uint32_t bigEndian(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        value = value << 8 | bytes[at + i];
    }
    return value;
}

ImageHeaderSize sized(std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) {
        return {Status::broken};
    }
    return {Status::found, width, height};
}

// Signature, then the header chunk: its length, "IHDR", the width and the height, 4 bytes each.
ImageHeaderSize readPng(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 24) {
        return {Status::incomplete};
    }
    if (bigEndian(bytes, 8, 4) != 13 || !std::equal(kIhdr.begin(), kIhdr.end(), bytes.begin() + 12)) {
        return {Status::broken};
    }
    const std::uint32_t width = bigEndian(bytes, 16, 4);
    const std::uint32_t height = bigEndian(bytes, 20, 4);
    constexpr std::uint32_t kMostSide = 0x7FFF'FFFF;
    if (width > kMostSide || height > kMostSide) {
        return {Status::broken};
    }
    return sized(width, height);
}

// Signature, then the canvas's width and height, 2 bytes each, little-endian.
ImageHeaderSize readGif(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 10) {
        return {Status::incomplete};
    }
    return sized(static_cast<std::uint32_t>(bytes[6] | bytes[7] << 8),
                 static_cast<std::uint32_t>(bytes[8] | bytes[9] << 8));
}

// The segments after the start of image, each a marker (0xFF, then its code, after any 0xFF
// fill bytes) and, but for the markers that stand alone, a length that counts itself, up to the
// frame header (SOF0 to SOF15 but DHT, JPG and DAC): its precision, height and width. Stray
// bytes before a marker are passed over, as libjpeg does.
ImageHeaderSize readJpeg(std::span<const std::uint8_t> bytes) {
    std::size_t at = kJpegStart.size();
    for (;;) {
        while (at < bytes.size() && bytes[at] != 0xFF) {
            ++at;
        }
        while (at < bytes.size() && bytes[at] == 0xFF) {
            ++at;
        }
        if (at >= bytes.size()) {
            return {Status::incomplete};
        }
        const std::uint8_t marker = bytes[at++];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            continue;  // TEM and the restart markers carry no length
        }
        if (marker == 0x00) {
            continue;  // a stray 0xFF, as in image data: passed over
        }
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA) {
            return {Status::broken};  // no frame header before the image data or the end
        }
        if (at + 2 > bytes.size()) {
            return {Status::incomplete};
        }
        const std::uint32_t length = bigEndian(bytes, at, 2);
        if (length < 2) {
            return {Status::broken};
        }
        const bool frameHeader =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frameHeader) {
            if (length < 7) {
                return {Status::broken};
            }
            if (at + 7 > bytes.size()) {
                return {Status::incomplete};
            }
            return sized(bigEndian(bytes, at + 5, 2), bigEndian(bytes, at + 3, 2));
        }
        at += length;
    }
}

}  // namespace

ImageHeaderSize readImageHeaderSize(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        return {Status::incomplete};
    }
    if (const Status png = matches(bytes, kPngSignature); png != Status::notAPicture) {
        return png == Status::found ? readPng(bytes) : ImageHeaderSize{Status::incomplete};
    }
    const Status gif87 = matches(bytes, kGif87);
    const Status gif89 = matches(bytes, kGif89);
    if (gif87 == Status::found || gif89 == Status::found) {
        return readGif(bytes);
    }
    if (gif87 == Status::incomplete || gif89 == Status::incomplete) {
        return {Status::incomplete};
    }
    if (const Status jpeg = matches(bytes, kJpegStart); jpeg != Status::notAPicture) {
        return jpeg == Status::found ? readJpeg(bytes) : ImageHeaderSize{Status::incomplete};
    }
    return {Status::notAPicture};
}

ImageHeaderSize readImageHeaderSize(std::string_view bytes) {
    return readImageHeaderSize(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

ImageHeaderLayout readImageHeaderLayout(std::string_view bytes) {
    ImageHeaderSizeReader reader;
    reader.read(bytes);
    return reader.layout();
}

ImageHeaderSize ImageHeaderSizeReader::read(std::string_view piece) {
    if (m_size.status != Status::incomplete && m_layout.status != Status::incomplete) {
        return m_size;
    }
    m_read += piece.size();
    auto bytes =
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size());
    if (m_started < m_start.size()) {
        const std::size_t before = m_started;
        const std::size_t n = std::min(m_start.size() - m_started, bytes.size());
        std::copy_n(bytes.begin(), n, m_start.begin() + static_cast<std::ptrdiff_t>(m_started));
        m_started += n;
        bytes = bytes.subspan(n);
        const auto start = std::span<const std::uint8_t>(m_start.data(), m_started);
        if (m_walking) {
            readJpeg(start.subspan(before));
        } else if (matches(start, kJpegStart) == Status::found) {
            // A JPEG: its segments are walked from here on, those of its start first.
            m_walking = true;
            readJpeg(start.subspan(kJpegStart.size()));
        } else {
            m_size = readImageHeaderSize(start);
            readStartLayout();
        }
    }
    if (m_walking && (m_size.status == Status::incomplete || m_layout.status == Status::incomplete)) {
        readJpeg(bytes);
    }
    return m_size;
}

// A GIF's layout is its size; a PNG's is in its header chunk, whose interlace method is the
// file's 29th byte (0 or 1; libpng refuses any other).
void ImageHeaderSizeReader::readStartLayout() {
    if (m_size.status != Status::found) {
        m_layout.status = m_size.status;
        return;
    }
    ImageLayout& layout = m_layout.layout;
    layout.width = m_size.width;
    layout.height = m_size.height;
    if (m_start[0] == 'G') {
        layout.kind = ImageLayout::Kind::gif;
        m_layout.status = Status::found;
        return;
    }
    layout.kind = ImageLayout::Kind::png;
    if (m_started < 29) {
        return;
    }
    if (m_start[28] > 1) {
        layoutBroken();
        return;
    }
    layout.interlaced = m_start[28] == 1;
    m_layout.status = Status::found;
}

// The walk of readJpeg above, a byte at a time but for the stray bytes and the segments passed
// over, which it passes a piece at a time. Past the frame header's size it goes on through the
// frame header's components and the segments after it to the first scan's header, whose count
// of components tells whether the scans are several (libjpeg's rule: a progressive file, or a
// first scan without every component).
void ImageHeaderSizeReader::readJpeg(std::span<const std::uint8_t> bytes) {
    std::size_t at = 0;
    ImageLayout& layout = m_layout.layout;
    while (at < bytes.size()) {
        switch (m_jpeg) {
            case Jpeg::seek: {
                const void* mark = std::memchr(bytes.data() + at, 0xFF, bytes.size() - at);
                if (!mark) {
                    return;
                }
                at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(mark) - bytes.data()) + 1;
                m_jpeg = Jpeg::fill;
                break;
            }
            case Jpeg::fill: {
                const std::uint8_t marker = bytes[at++];
                if (marker == 0xFF) {
                    break;
                }
                const bool frameHeader =
                    marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
                if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
                    m_jpeg = Jpeg::seek;
                } else if (m_size.status == Status::incomplete) {
                    if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA) {
                        m_size = {Status::broken};
                        layoutBroken();
                        return;
                    }
                    m_frameHeader = frameHeader;
                    m_progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
                    m_fieldRead = 0;
                    m_jpeg = Jpeg::length;
                } else if (marker == 0xDA) {
                    m_fieldRead = 0;
                    m_jpeg = Jpeg::scan;
                } else if (marker == 0xD8 || marker == 0xD9 || frameHeader) {
                    layoutBroken();
                    return;
                } else {
                    m_frameHeader = false;
                    m_fieldRead = 0;
                    m_jpeg = Jpeg::length;
                }
                break;
            }
            case Jpeg::length:
            case Jpeg::frame: {
                m_field[m_fieldRead++] = bytes[at++];
                if (m_jpeg == Jpeg::length && m_fieldRead == 2) {
                    const std::uint32_t length = bigEndian(m_field, 0, 2);
                    if (length < 2 || (m_frameHeader && length < 7)) {
                        if (m_size.status == Status::incomplete) {
                            m_size = {Status::broken};
                        }
                        layoutBroken();
                        return;
                    }
                    m_skipLeft = length - 2;
                    m_jpeg = m_frameHeader ? Jpeg::frame : m_skipLeft > 0 ? Jpeg::skip : Jpeg::seek;
                } else if (m_jpeg == Jpeg::frame && m_fieldRead == m_field.size()) {
                    m_size = sized(bigEndian(m_field, 5, 2), bigEndian(m_field, 3, 2));
                    if (!m_size.found()) {
                        m_layout.status = m_size.status;
                        return;
                    }
                    layout = ImageLayout{ImageLayout::Kind::jpeg, m_size.width, m_size.height};
                    layout.multiScan = m_progressive;
                    m_skipLeft -= 5;  // the precision, the height and the width
                    m_fieldRead = 0;
                    m_jpeg = Jpeg::components;
                }
                break;
            }
            case Jpeg::skip: {
                const std::size_t n = std::min<std::size_t>(m_skipLeft, bytes.size() - at);
                at += n;
                m_skipLeft -= static_cast<std::uint32_t>(n);
                if (m_skipLeft == 0) {
                    m_jpeg = Jpeg::seek;
                }
                break;
            }
            case Jpeg::components: {
                // The count of components, then for each its id, its sampling factors and its table.
                if (m_skipLeft == 0) {
                    layoutBroken();
                    return;
                }
                const std::uint8_t byte = bytes[at++];
                --m_skipLeft;
                if (m_fieldRead == 0) {
                    if (byte == 0 || byte > kMostJpegComponents || m_skipLeft < 3u * byte) {
                        layoutBroken();
                        return;
                    }
                    layout.components = byte;
                } else if ((m_fieldRead - 1) % 3 == 1) {
                    const int horizontal = byte >> 4;
                    const int vertical = byte & 0x0F;
                    if (horizontal < 1 || horizontal > 4 || vertical < 1 || vertical > 4) {
                        layoutBroken();
                        return;
                    }
                    const std::size_t component = (m_fieldRead - 1) / 3;
                    layout.horizontalSampling[component] = static_cast<std::uint8_t>(horizontal);
                    layout.verticalSampling[component] = static_cast<std::uint8_t>(vertical);
                }
                ++m_fieldRead;
                if (m_fieldRead == 1 + 3 * static_cast<std::size_t>(layout.components)) {
                    if (m_progressive) {
                        m_layout.status = Status::found;
                        return;
                    }
                    m_jpeg = m_skipLeft > 0 ? Jpeg::skip : Jpeg::seek;
                }
                break;
            }
            case Jpeg::scan: {
                // The first scan's length and its count of components.
                m_field[m_fieldRead++] = bytes[at++];
                if (m_fieldRead == 3) {
                    const std::uint32_t length = bigEndian(m_field, 0, 2);
                    const int inScan = m_field[2];
                    if (length < 3 || inScan == 0 || inScan > layout.components) {
                        layoutBroken();
                        return;
                    }
                    layout.multiScan = inScan < layout.components;
                    m_layout.status = Status::found;
                    return;
                }
                break;
            }
        }
    }
}

}  // namespace pf
