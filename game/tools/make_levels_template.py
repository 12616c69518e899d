#!/usr/bin/env python3
"""Writes the sample game's Levels list template, res/Assets/Prefabs/UIPanelLevels.prefab.
The template is checked in; run this after changing the layout here.

A window over the main screen: a horizontal single-row list of rewards at the
top and, below it, the levels in a vertical grid of three columns. Both lists
are UIGridViews (framework/ui/listview/ListViewComponentTypes.h lists their
saved fields) with a hidden template cell that the panel clones; a RectMask2D
clips each to its rectangle."""
import json, os, sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "app", "package", "tools"))
from template_nodes import (element, grid, image, node, rect, stretch, text,  # noqa: E402
                            BG_HALF_ALPHA_BLACK, CLICK_SWALLOW, ESC_CLOSE, FIXED_COLUMN_COUNT, FIXED_ROW_COUNT,
                            FOCUS_GET, HORIZONTAL, PANEL_WINDOW, VERTICAL)
from palette import BUTTON_DANGER, INK, REWARD  # noqa: E402

def top(size, y):
    """A rectangle hanging from its parent's top edge, centred across it."""
    return rect((0.5, 1), (0.5, 1), size, (0, y), (0.5, 1))

reward_cell = node("RewardCell", rect(size=(160, 180)), image(REWARD),
                   children=[node("Amount", stretch(), text("", 30, color=INK))], active=False)
level_cell = node("LevelCell", rect(size=(280, 200)), image((0.2, 0.45, 0.75, 1)), children=[
    node("Number", rect((0, 1), (1, 1), (0, 50), (0, -12), (0.5, 1)), text("", 26)),
    node("Name", rect((0, 0.5), (1, 0.5), (0, 60), (0, 0)), text("", 34)),
    node("Enemies", rect((0, 0), (1, 0), (0, 50), (0, 12), (0.5, 0)), text("", 24))], active=False)

levels = {"root": node("UIPanelLevels", stretch(), {"type": "UIPanelBehaviour", "fields": {
        "m_OpElementList": [element("Window/Title", "Text"), element("Window/BtnClose", "Button"),
                            element("Window/RewardList", "UIGridView"), element("Window/RewardList/RewardCell", "RectTransform"),
                            element("Window/LevelList", "UIGridView"), element("Window/LevelList/LevelCell", "RectTransform")],
        "m_PanelType": PANEL_WINDOW, "m_HasBg": True, "m_BgShowType": BG_HALF_ALPHA_BLACK,
        "m_BgClickEventType": CLICK_SWALLOW, "m_GetFocusType": FOCUS_GET, "m_EscPressEventType": ESC_CLOSE,
        "m_Thickness": 10}},
    children=[node("Window", rect(size=(1000, 1800)), image((0.1, 0.12, 0.18, 1)), children=[
        node("Title", rect((0, 1), (1, 1), (0, 90), (0, -30), (0.5, 1)), text("Levels", 56)),
        node("BtnClose", rect((1, 1), (1, 1), (96, 96), (-24, -24), (1, 1)), image(BUTTON_DANGER),
             {"type": "Button"}, children=[node("Label", stretch(), text("X", 40))]),
        node("RewardList", top((920, 200), -150), image((0.16, 0.18, 0.26, 1)), {"type": "RectMask2D"},
             grid("Window/RewardList", HORIZONTAL, FIXED_ROW_COUNT, 1, (16, 0), (10, 10, 10, 10)),
             children=[node("Content", rect()), reward_cell]),
        node("LevelList", rect((0.5, 0), (0.5, 0), (920, 1360), (0, 40), (0.5, 0)), image((0.16, 0.18, 0.26, 1)),
             {"type": "RectMask2D"},
             grid("Window/LevelList", VERTICAL, FIXED_COLUMN_COUNT, 3, (20, 20), (10, 10, 10, 10)),
             children=[node("Content", rect()), level_cell])])])}

out = os.path.join(here, "..", "res", "Assets", "Prefabs", "UIPanelLevels.prefab")
with open(out, "w") as f:
    json.dump(levels, f, indent=1, ensure_ascii=False)
    f.write("\n")
