#pragma once
// Registers the list views with the template component registry, so object
// templates can hold them. It runs when the framework library is loaded;
// calling it again does nothing. Saved fields (absent ones keep the defaults):
//   UIScrollRect  viewport, content (rectangle references), movementAxis
//                 (0 Horizontal, 1 Vertical), movementType (0 Unrestricted,
//                 1 Elastic, 2 Clamped), elasticity, inertia,
//                 decelerationRate, scrollSensitivity, onValueChanged
//   UIGridView    those, and startCorner (0 LeftUpper, 1 RightUpper,
//                 2 LeftLower, 3 RightLower), constraint (0 Flexible,
//                 1 FixedRowCount, 2 FixedColumnCount), constraintCount,
//                 spacing [x, y], childAlignment (0 LeftOrUpper,
//                 1 CenterOrMiddle, 2 RightOrLower), padding {left, right, top, bottom}
namespace vela {

void RegisterListViewComponentTypes();

} // namespace vela
