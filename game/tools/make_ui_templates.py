#!/usr/bin/env python3
"""Writes the sample game's UI panel templates as JSON into res/Assets/Prefabs/.
The templates are checked in; run this after changing the layout here.

Each panel's top object carries a UIPanelBehaviour with the panel's settings
(enumerations as integers, framework/ui/UIPanelTypes.h) and the list of
objects and components its code looks up by name (m_OpElementList)."""
import json, os, sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app", "package", "tools"))
from template_nodes import (element, image, node, panel, rect, ref, stretch, text,  # noqa: E402
                            BG_HALF_ALPHA_BLACK, CLICK_CLOSE, CLICK_SWALLOW, ESC_CLOSE, ESC_CUSTOM, ESC_SWALLOW,
                            FOCUS_GET, PANEL_MODAL, PANEL_UNDERLAY, PANEL_WINDOW)
from palette import BUTTON, BUTTON_DANGER, INK, WINDOW_LIGHT, WINDOW_WHITE  # noqa: E402


def button(name, label, pos, size=(420, 110), color=BUTTON):
    return node(name, rect(size=size, pos=pos), image(color), {"type": "Button"},
                children=[node("Label", stretch(), text(label, 34))])

# The first screen: title, resource version (a widget of its own), two buttons.
# References are paths from the template's top object, also in the widget.
# It keeps the focus unless a panel above takes it, and swallows Escape.
main = panel("UIPanelMain", {
        "m_PanelType": PANEL_UNDERLAY, "m_HasBg": False, "m_GetFocusType": FOCUS_GET,
        "m_EscPressEventType": ESC_SWALLOW, "m_Thickness": 10},
    [element("Title", "Text"), element("BtnSettings", "Button"), element("BtnLevels", "Button"),
     element("ResVersion")],
    [node("Background", stretch(), image((0.08, 0.1, 0.16, 1))),
     node("Title", rect((0, 1), (1, 1), (0, 120), (0, -220), (0.5, 1)), text("Sample game", 72)),
     node("ResVersion", rect((0, 1), (1, 1), (0, 48), (0, -360), (0.5, 1)),
          {"type": "UIWidgetBehaviour", "fields": {"m_OpElementList": [element("ResVersion/Value", "Text")]}},
          children=[node("Value", stretch(), text("", 30))]),
     button("BtnSettings", "Settings", (0, 60)),
     button("BtnLevels", "Levels", (0, -110))])

# Opened over the main panel: dims the screen, plays "open" and "close", and
# closes on Escape, on a click around its window and on its close button.
settings = panel("UIPanelSettings", {
        "m_PanelType": PANEL_WINDOW, "m_HasBg": True, "m_BgShowType": BG_HALF_ALPHA_BLACK,
        "m_BgClickEventType": CLICK_CLOSE, "m_GetFocusType": FOCUS_GET,
        "m_EscPressEventType": ESC_CLOSE, "m_Thickness": 10},
    [element("Window/Title", "Text"), element("Window/BtnClose", "Button"), element("Window/BtnReset", "Button")],
    [node("Window", rect(size=(860, 900)), image(WINDOW_LIGHT), children=[
        node("Title", rect((0, 1), (1, 1), (0, 90), (0, -40), (0.5, 1)), text("Settings", 48, color=INK)),
        button("BtnReset", "Reset\u00a0progress", (0, 0), color=BUTTON_DANGER),
        node("BtnClose", rect((1, 1), (1, 1), (96, 96), (-24, -24), (1, 1)), image(BUTTON_DANGER),
             {"type": "Button"}, children=[node("Label", stretch(), text("X", 40))])])],
    animator=[{"name": "open", "length": 0.25}, {"name": "close", "length": 0.2}])

# A question on top of the settings: it takes the focus while it is up, which
# comes back to the settings when it closes. Clicks around it are swallowed;
# Escape answers "No".
confirm = panel("UIPanelConfirm", {
        "m_PanelType": PANEL_MODAL, "m_HasBg": True, "m_BgShowType": BG_HALF_ALPHA_BLACK,
        "m_BgClickEventType": CLICK_SWALLOW, "m_GetFocusType": FOCUS_GET,
        "m_EscPressEventType": ESC_CUSTOM, "m_Thickness": 10},
    [element("Window/Message", "Text"), element("Window/BtnYes", "Button"), element("Window/BtnNo", "Button")],
    [node("Window", rect(size=(760, 460)), image(WINDOW_WHITE), children=[
        node("Message", rect((0, 1), (1, 1), (-60, 160), (0, -40), (0.5, 1)),
             text("Reset\u00a0your\u00a0progress?", 36, color=INK)),
        button("BtnYes", "Yes", (-180, -130), (300, 100)),
        button("BtnNo", "No", (180, -130), (300, 100))])])

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "..", "res", "Assets", "Prefabs")
os.makedirs(out, exist_ok=True)
for name, t in [("UIPanelMain", main), ("UIPanelSettings", settings), ("UIPanelConfirm", confirm)]:
    with open(os.path.join(out, name + ".prefab"), "w", encoding="utf-8") as f:
        json.dump(t, f, ensure_ascii=False, indent=1)
        f.write("\n")
