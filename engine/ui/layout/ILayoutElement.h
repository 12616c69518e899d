#pragma once
// The layout interfaces. A layout element reports minimum, preferred and
// flexible sizes (a negative value means "no preference"); the layout
// calculation runs bottom-up (children before parents), horizontal before
// vertical, so that a parent can sum its children and a wrapped text knows
// its width before it reports its height. A layout controller then sets
// sizes top-down: self controllers (which size their own rectangle) before
// groups (which place their children).
namespace engine {

class ILayoutElement {
public:
    virtual ~ILayoutElement() = default;
    virtual void CalculateLayoutInputHorizontal() = 0;
    virtual void CalculateLayoutInputVertical() = 0;
    virtual float minWidth() const = 0;
    virtual float preferredWidth() const = 0;
    virtual float flexibleWidth() const = 0;
    virtual float minHeight() const = 0;
    virtual float preferredHeight() const = 0;
    virtual float flexibleHeight() const = 0;
    // Among several elements on one object, the highest priority with a
    // non-negative value wins; equal priorities take the largest value.
    virtual int layoutPriority() const = 0;
};

class ILayoutController {
public:
    virtual ~ILayoutController() = default;
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
};

// A controller that places its children.
class ILayoutGroup : public ILayoutController {};

// A controller that sizes its own rectangle.
class ILayoutSelfController : public ILayoutController {};

// An element that a parent group leaves out of its layout when ignoreLayout is set.
class ILayoutIgnorer {
public:
    virtual ~ILayoutIgnorer() = default;
    virtual bool ignoreLayout() const = 0;
};

} // namespace engine
