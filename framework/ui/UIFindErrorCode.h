#pragma once
// Result codes of the UI lookups: 0 when found, otherwise what stopped the
// search. Widget paths report FindWidgetErrorCode; component lookups report
// FindCompErrorCode (the manager and the roots add the codes 1004 to 1008).
#include <cstdint>

namespace vela {

struct FindWidgetErrorCode {
    static constexpr int32_t OK = 0;
    static constexpr int32_t NOT_EXIST_ANY_CHILD_WIDGET = 1001;  // a view on the way has no widget map
    static constexpr int32_t WIDGETS_ID_IS_NULL_OR_EMPTY = 1002; // no widget ids given
    static constexpr int32_t NOT_EXIST_THIS_CHILD_WIDGET = 1003; // a view on the way has no widget of that id
};

struct FindCompErrorCode {
    static constexpr int32_t OK = 0;
    static constexpr int32_t ERROR_CAST_TYPE = 1001;              // the member holds nothing, or another kind
    static constexpr int32_t COMP_DEFINE_IS_NULL_OR_EMPTY = 1002; // no member name given
    static constexpr int32_t NOT_EXIST_THIS_COMPONENT = 1003;     // the view class has no such member
    static constexpr int32_t PANEL_ID_IS_NULL_OR_EMPTY = 1004;
    static constexpr int32_t NOT_EXIST_THIS_PANEL = 1005;
    static constexpr int32_t NOT_EXIST_THIS_ROOT = 1006;
    static constexpr int32_t VIEW_PATH_IS_NULL_OR_EMPTY = 1007;
    static constexpr int32_t VIEW_PATH_IS_TOO_SHORT = 1008;       // fewer than two pieces
};

} // namespace vela
