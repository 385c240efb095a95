// The enumerations and constants of table and collection views, with the platform's raw
// values. Header-only.
#pragma once

#include "platform/geom/Geometry.hpp"

namespace pf {

// A height (or size) that the table works out itself: a row measures its configured cell.
inline constexpr CGFloat UITableViewAutomaticDimension = -1;

enum class UITableViewStyle : int { plain = 0, grouped = 1 };

enum class UITableViewCellStyle : int { default_ = 0, value1 = 1, value2 = 2, subtitle = 3 };

enum class UITableViewRowAnimation : int {
    fade = 0,
    right = 1,
    left = 2,
    top = 3,
    bottom = 4,
    none = 5,
    middle = 6,
    automatic = 100,
};

enum class UITableViewScrollPosition : int { none = 0, top = 1, middle = 2, bottom = 3 };

enum class UITableViewCellSeparatorStyle : int { none = 0, singleLine = 1, singleLineEtched = 2 };

enum class UICollectionViewScrollDirection : int { vertical = 0, horizontal = 1 };

// Where scrollToItem puts the item (option bits).
enum class UICollectionViewScrollPosition : unsigned {
    none = 0,
    top = 1 << 0,
    centeredVertically = 1 << 1,
    bottom = 1 << 2,
    left = 1 << 3,
    centeredHorizontally = 1 << 4,
    right = 1 << 5,
};

enum class UICollectionElementCategory : int { cell = 0, supplementaryView = 1, decorationView = 2 };

inline constexpr const char* UICollectionElementKindSectionHeader = "UICollectionElementKindSectionHeader";
inline constexpr const char* UICollectionElementKindSectionFooter = "UICollectionElementKindSectionFooter";

}  // namespace pf
