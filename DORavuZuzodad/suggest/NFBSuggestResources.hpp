// The interface files of the suggestion bar, which are code here: the nibs
// "NFBPredictableAccessoryView", "NFBKeyPredictionView" and "NFBExtensionPredictionView",
// registered under the form builder's bundle (DORavuZuzodadBundle()). They are always taken
// from that bundle, never from the host application's. `registerSuggestResources` puts them
// into the library's bundle when they are not there yet (nfb::registerLibraryNib, once per
// service context); the loaders below call it first. Main thread.
#pragma once

#include <memory>
#include <string_view>

#include "platform/ui/core/UIResponder.hpp"
#include "platform/ui/core/UIView.hpp"

class NFBPredictableAccessoryView;

namespace nfb {

inline constexpr const char* kNFBPredictableAccessoryViewNibName = "NFBPredictableAccessoryView";
inline constexpr const char* kNFBKeyPredictionViewNibName = "NFBKeyPredictionView";
inline constexpr const char* kNFBExtensionPredictionViewNibName = "NFBExtensionPredictionView";

void registerSuggestResources();

// The first view of the form builder's nib `name`, instantiated with `owner` and no options;
// none when the bundle has no such nib or the nib makes no view.
std::shared_ptr<pf::UIView> firstViewOfSuggestNib(std::string_view name,
                                                  const std::shared_ptr<pf::UIResponder>& owner);

// The bar from "NFBPredictableAccessoryView" with `owner` as the file's owner; none when the
// file is missing or its first view is not a bar.
std::shared_ptr<NFBPredictableAccessoryView> loadPredictableAccessoryView(
    const std::shared_ptr<pf::UIResponder>& owner);

}  // namespace nfb
