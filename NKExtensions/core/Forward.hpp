// Forward declarations of nk_core's types, for headers that only name them.
#pragma once

class NKExtensionClass;
class NKUIDefaultAppearanceManager;
enum class BBCodeTag;

namespace nk {

struct NKRandom;

}  // namespace nk
