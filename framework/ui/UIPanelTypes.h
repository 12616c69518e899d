#pragma once
// The saved kinds of a panel's settings (UIPanelBehaviour) and its run-time
// states (UIPanel). Values are stored in templates as integers.
#include <cstdint>

namespace vela {

// Saved with the panel; nothing in the framework reads it.
enum class UIPanelType : int32_t { Underlay = 0, Overlay = 1, Window = 2, ModalWindow = 3, Float = 4, System = 5, Custom = 6 };

// The background colour: invisible, black at alpha 0.7, or the panel's own.
enum class UIPanelBgShowType : int32_t { Alpha = 0, HalfAlphaBlack = 1, CustomColor = 2 };

// A click on the background.
enum class UIPanelBgClickEventType : int32_t {
    PassThrough = 0, // reaches whatever lies below
    DontRespone = 1, // swallowed
    CloseSelf = 2,   // closes the panel with its close animation
    DestorySelf = 3, // destroys the panel at once
    Custom = 4,      // the panel's OnBackgroundClicked
};

// The focus pass, from the topmost panel down.
enum class UIPanelGetFocusType : int32_t {
    DontGet = 0,       // never focused; panels below may be
    Get = 1,           // focused; no panel below is
    GetWithOthers = 2, // focused; panels below may be too
};

// The Escape key, given to the topmost visible panel that checks it.
enum class UIPanelEscPressEventType : int32_t {
    DontCheck = 0,   // passed over: the key goes to the next panel down
    DontRespone = 1, // swallowed
    CloseSelf = 2,
    DestorySelf = 3,
    Custom = 4,      // the panel's OnEscButtonPressed
};

// Who plays the open and the close animation.
enum class UIPanelOpenAnimPlayMode : int32_t { AutoPlay = 0, ControlBySelf = 1 };
enum class UIPanelCloseAnimPlayMode : int32_t { AutoPlay = 0, ControlBySelf = 1 };

// Escape and background clicks act only on an Idle panel; Initing and
// Refreshing are busy states that panel classes may set.
enum class UIPanelShowState : int32_t { Initing = 0, Refreshing = 1, Idle = 2, Hidden = 3 };

enum class UIPanelAnimState : int32_t { Opening = 0, Idle = 1, Closing = 2, Closed = 3 };

} // namespace vela
