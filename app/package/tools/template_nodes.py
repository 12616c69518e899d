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
