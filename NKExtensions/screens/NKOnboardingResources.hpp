// The storyboard "NKOnboarding" of the extension library's bundle, which is code here, with
// the nibs of its two screens. `registerOnboardingResources` puts them into the resource
// registry when they are not there yet (once per service context); the two factories call it
// first. Main thread.
//
// Scenes:
// - "NKOnboardingCarrousel": an NKOnboardingCarrousel whose full-screen container embeds a
//   horizontal, scrolling UIPageViewController (scene "NKOnboardingPageViewController"), with
//   the page control centred 50 points above the bottom.
// - "NKOnboardingPageDetailViewController": an NKOnboardingPageDetailViewController with the
//   image in the upper half and the title and subtitle below it, centred.
#pragma once

namespace nk {

inline constexpr const char* kNKOnboardingStoryboardName = "NKOnboarding";
inline constexpr const char* kNKOnboardingCarrouselSceneId = "NKOnboardingCarrousel";
inline constexpr const char* kNKOnboardingPageSceneId = "NKOnboardingPageDetailViewController";
inline constexpr const char* kNKOnboardingPageViewSceneId = "NKOnboardingPageViewController";

void registerOnboardingResources();

}  // namespace nk
