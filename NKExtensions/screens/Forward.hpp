// Forward declarations of nk_screens' types, for headers that only name them.
#pragma once

class NKAdjustableCustomNavBarContainerController;
class NKAdjustableNavigationController;
class NKCarousselPageViewController;
class NKOnboardingCarrousel;
class NKOnboardingPageDetailViewController;
