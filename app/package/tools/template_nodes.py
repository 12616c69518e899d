"""Builders of object-template JSON nodes (engine/assets/ObjectTemplates.h),
shared by the scripts that write the shell's and the sample game's templates."""

def rect(anchor_min=(0.5, 0.5), anchor_max=(0.5, 0.5), size=(0, 0), pos=(0, 0), pivot=(0.5, 0.5)):
    return {"type": "RectTransform", "fields": {"anchorMin": list(anchor_min), "anchorMax": list(anchor_max),
            "sizeDelta": list(size), "anchoredPosition": list(pos), "pivot": list(pivot)}}

def stretch():
    return rect((0, 0), (1, 1), (0, 0))

def text(value="", size=28, align=4, color=None):
    f = {"text": value, "fontSize": size, "alignment": align, "raycastTarget": False}
    if color is not None:
        f["color"] = list(color)
    return {"type": "Text", "fields": f}

def image(color=(1, 1, 1, 1), **extra):
    f = {"color": list(color)}
    f.update(extra)
    return {"type": "Image", "fields": f}

def node(name, *components, children=(), active=True):
    n = {"name": name, "active": active, "components": list(components)}
    if children:
        n["children"] = list(children)
    return n

def ref(path, component=None):
    """A reference to the object at `path` inside the template, or to one of its components."""
    r = {"$ref": path}
    if component:
        r["component"] = component
    return r

def element(path, *components):
    """One entry of a view's m_OpElementList: the object at `path` and some of its components."""
    return {"m_Target": ref(path), "m_ComponentList": [ref(path, c) for c in components]}

# Enumeration values of a panel's settings (UIPanelBehaviour; framework/ui/UIPanelTypes.h),
# saved in templates as integers.
PANEL_UNDERLAY, PANEL_OVERLAY, PANEL_WINDOW, PANEL_MODAL, PANEL_FLOAT, PANEL_SYSTEM, PANEL_CUSTOM = 0, 1, 2, 3, 4, 5, 6
BG_ALPHA, BG_HALF_ALPHA_BLACK, BG_CUSTOM = 0, 1, 2
CLICK_PASS, CLICK_SWALLOW, CLICK_CLOSE, CLICK_DESTROY, CLICK_CUSTOM = 0, 1, 2, 3, 4
FOCUS_DONT_GET, FOCUS_GET, FOCUS_GET_WITH_OTHERS = 0, 1, 2
ESC_DONT_CHECK, ESC_SWALLOW, ESC_CLOSE, ESC_DESTROY, ESC_CUSTOM = 0, 1, 2, 3, 4
# A list's scroll direction and movement (framework/ui/listview/ListViewComponentTypes.h).
HORIZONTAL, VERTICAL = 0, 1
UNRESTRICTED, ELASTIC, CLAMPED = 0, 1, 2
# A grid view's start corner, constraint and child alignment (the same file).
LEFT_UPPER, RIGHT_UPPER, LEFT_LOWER, RIGHT_LOWER = 0, 1, 2, 3
FLEXIBLE, FIXED_ROW_COUNT, FIXED_COLUMN_COUNT = 0, 1, 2
LEFT_OR_UPPER, CENTER_OR_MIDDLE, RIGHT_OR_LOWER = 0, 1, 2

def panel(name, settings, elements, children, animator=None):
    """A panel template: its top object carries a UIPanelBehaviour with `settings`
    (m_PanelType, m_HasBg, ... as above) and the objects and components its code
    looks up by name (`elements`, made with element()); `animator` lists the
    clips of an Animator, such as [{"name": "open", "length": 0.2}]."""
    fields = {"m_OpElementList": elements}
    fields.update(settings)
    components = [stretch(), {"type": "UIPanelBehaviour", "fields": fields}]
    if animator:
        components.append({"type": "Animator", "fields": {"controller": {"name": name, "clips": animator}}})
    return {"root": node(name, *components, children=children)}

def grid(path, axis, constraint, count, spacing, padding):
    """A UIGridView component for the object at `path`, whose child "Content" holds the cells:
    the scroll `axis` (VERTICAL, HORIZONTAL), the `constraint` (FIXED_COLUMN_COUNT, ...) with its
    `count`, the `spacing` (x, y) between cells and the `padding` (left, right, top, bottom)."""
    return {"type": "UIGridView", "fields": {
        "content": ref(path + "/Content", "RectTransform"), "movementAxis": axis, "movementType": ELASTIC,
        "startCorner": LEFT_UPPER, "constraint": constraint, "constraintCount": count, "spacing": list(spacing),
        "padding": dict(zip(("left", "right", "top", "bottom"), padding))}}
