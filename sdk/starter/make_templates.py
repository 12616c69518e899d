#!/usr/bin/env python3
"""Writes the starter's panel template, res/Assets/Prefabs/UIPanelStart.prefab:
a title, a button "BtnHello" and a vertical list of two columns whose hidden
template cell "Cell" holds a "Label". Run: python3 make_templates.py <prefix>"""
import json, os, sys

if len(sys.argv) != 2:
    sys.exit("usage: make_templates.py <the installed Vela prefix>")
sys.path.insert(0, os.path.join(sys.argv[1], "share", "vela", "package", "tools"))
from template_nodes import (element, grid, image, node, panel, rect, stretch, text,  # noqa: E402
                            ESC_SWALLOW, FIXED_COLUMN_COUNT, FOCUS_GET, PANEL_UNDERLAY, VERTICAL)

INK = (0.1, 0.1, 0.15, 1)
cell = node("Cell", rect(size=(440, 120)), image((0.9, 0.92, 0.96, 1)),
            children=[node("Label", stretch(), text("", 32, color=INK))], active=False)
start = panel("UIPanelStart", {"m_PanelType": PANEL_UNDERLAY, "m_GetFocusType": FOCUS_GET,
                               "m_EscPressEventType": ESC_SWALLOW, "m_Thickness": 10},
              [element("Title", "Text"), element("BtnHello", "Button"),
               element("List", "UIGridView"), element("List/Cell", "RectTransform")],
              [node("Background", stretch(), image((0.08, 0.1, 0.16, 1))),
               node("Title", rect((0, 1), (1, 1), (0, 120), (0, -100), (0.5, 1)), text("", 60)),
               node("BtnHello", rect(size=(420, 110), pos=(0, 640)), image((0.1, 0.4, 0.8, 1)), {"type": "Button"},
                    children=[node("Label", stretch(), text("Hello", 36))]),
               node("List", rect(size=(920, 1200), pos=(0, -240)), image((0.16, 0.18, 0.26, 1)), {"type": "RectMask2D"},
                    grid("List", VERTICAL, FIXED_COLUMN_COUNT, 2, (20, 20), (10, 10, 10, 10)),
                    children=[node("Content", rect()), cell])])

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "res", "Assets", "Prefabs", "UIPanelStart.prefab")
os.makedirs(os.path.dirname(out), exist_ok=True)
with open(out, "w") as f:
    json.dump(start, f, indent=1)
    f.write("\n")
