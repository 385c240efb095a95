// Forward declarations of pf_ui_core's classes.
#pragma once

namespace pf {

// Lets headers name these classes in pointers and references without including their definitions,
// which keeps include cycles away; code that uses members or derives from a class still needs its
// full header.
class CALayer;
class CAShapeLayer;
class CAEmitterLayer;
class CAEmitterCell;
class CABasicAnimation;
class NSLayoutConstraint;
class NSLayoutItem;
class NSLayoutAnchor;
class UILayoutGuide;
class UIResponder;
class UIView;
class UIWindow;
class UIApplication;
class UIScreen;
class UIControl;
class UIStackView;
class UIScrollView;
class UITextField;
class UITextView;
class UITouch;
class UIGestureRecognizer;
class UITapGestureRecognizer;
class UIPanGestureRecognizer;
class UIViewController;
class SystemKeyboard;
class AnimationRecorder;

}  // namespace pf
