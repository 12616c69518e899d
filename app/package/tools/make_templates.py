#!/usr/bin/env python3
"""Writes the shell's object templates (the three launch panels and the first
scene) as JSON into Resources/. The templates are checked in; run this after
changing the layout here."""
import json, os

from template_nodes import image, node, rect, stretch, text

# Dark text for the light dialog windows; buttons dark enough under their
# white labels (at least 4.5:1, as every text of the panels keeps).
INK = (0.12, 0.13, 0.18, 1)
BUTTON = (0.1, 0.4, 0.8, 1)           # white labels: 5.5:1
BUTTON_CLOSE = (0.72, 0.2, 0.16, 1)   # white "X": 5.9:1

def ref(path, component):
    return {"$ref": path, "component": component}

def button(name, label, pos, size=(360, 96)):
    return node(name, rect(size=size, pos=pos), image(BUTTON), {"type": "Button"},
                children=[node("Label", stretch(), text(label, 32))])

launch = {"root": node("UIPanelLaunch", stretch(), {"type": "UIPanelLaunch", "fields": {
        "m_LaunchAnimation": ref("LaunchAnimation", "SkeletonGraphic"),
        "m_State_TMPText": ref("State", "Text"),
        "m_AppVersion_TMPText": ref("AppVersion", "Text"),
        "m_ResVersion_TMPText": ref("ResVersion", "Text"),
        "m_ProgressBg_Rect": ref("ProgressBg", "RectTransform"),
        "m_SliderBar_Image": ref("ProgressBg/SliderBar", "Image"),
        "m_CountProgress_TMPText": ref("ProgressBg/CountProgress", "Text"),
        "m_SizeProgress_TMPText": ref("ProgressBg/SizeProgress", "Text"),
        "m_LoginedInfo": ref("LoginedInfo", "Text"),
        "m_BtnPlayWithNew": ref("BtnPlayWithNew", "Button"),
        "m_BtnPlayWithOld": ref("BtnPlayWithOld", "Button")}},
    children=[
        node("Background", stretch(), image((0.05, 0.07, 0.12, 1))),
        node("LaunchAnimation", stretch(), {"type": "SkeletonGraphic", "fields": {"raycastTarget": False}}),
        node("State", rect((0, 0), (1, 0), (0, 48), (0, 260), (0.5, 0)), text("", 30)),
        node("ProgressBg", rect((0, 0), (1, 0), (-160, 28), (0, 200), (0.5, 0)), image((0.15, 0.15, 0.2, 1)), children=[
            node("SliderBar", stretch(), image((0.3, 0.8, 0.5, 1), type=3, fillMethod=0, fillAmount=0)),
            node("CountProgress", rect((0, 0), (0.5, 0), (0, 36), (0, -44), (0.5, 1)), text("", 24)),
            node("SizeProgress", rect((0.5, 0), (1, 0), (0, 36), (0, -44), (0.5, 1)), text("", 24))]),
        node("AppVersion", rect((0, 0), (0.5, 0), (0, 36), (0, 40), (0.5, 0)), text("", 22)),
        node("ResVersion", rect((0.5, 0), (1, 0), (0, 36), (0, 40), (0.5, 0)), text("", 22)),
        node("LoginedInfo", rect((0, 1), (1, 1), (0, 36), (0, -40), (0.5, 1)), text("", 22), active=False),
        button("BtnPlayWithNew", "Play", (0, -120)),
        button("BtnPlayWithOld", "Play\u00a0(old\u00a0account)", (0, -240)),
    ])}

tip = {"root": node("UIPanelAppUpdateTip", stretch(), {"type": "UIPanelAppUpdateTip", "fields": {
        "m_Content": ref("Window/Content", "Text"),
        "m_RewardNum": ref("Window/Reward/Num", "Text"),
        "m_BtnDownload": ref("Window/BtnDownload", "Button"),
        "m_BtnClose": ref("Window/BtnClose", "Button")}},
    children=[
        node("Mask", stretch(), image((0, 0, 0, 0.6))),
        node("Window", rect(size=(880, 760)), image((0.95, 0.95, 0.97, 1)), children=[
            node("Title", rect((0, 1), (1, 1), (0, 80), (0, -30), (0.5, 1)), text("New\u00a0version", 40, color=INK)),
            node("Content", rect((0, 0), (1, 1), (-80, -340), (0, 40)), text("", 28, 0, color=INK)),
            node("Reward", rect(size=(600, 60), pos=(0, -190)), children=[
                node("Label", rect((0, 0), (0.6, 1)), text("Reward:", 28, color=INK)),
                node("Num", rect((0.6, 0), (1, 1)), text("0", 28, color=INK))]),
            button("BtnDownload", "Update", (0, -300)),
            node("BtnClose", rect((1, 1), (1, 1), (80, 80), (-20, -20), (1, 1)), image(BUTTON_CLOSE),
                 {"type": "Button"}, children=[node("Label", stretch(), text("X", 36))])])])}

alert = {"root": node("UIPanelUpdateErrorAlert", stretch(), {"type": "UIPanelUpdateErrorAlert", "fields": {
        "m_Content_TMPText": ref("Window/Content", "Text"),
        "m_ConfirmTxt_TMPText": ref("Window/BtnConfirm/Label", "Text"),
        "m_Content_PreferredSizeFitter": ref("Window/Content", "PreferredSizeFitter"),
        "m_BtnConfirm": ref("Window/BtnConfirm", "Button")}},
    children=[
        node("Mask", stretch(), image((0, 0, 0, 0.6))),
        node("Window", rect(size=(820, 520)), image((0.95, 0.95, 0.97, 1)), children=[
            node("Content", rect((0, 1), (1, 1), (-80, 60), (0, -60), (0.5, 1)), text("", 30, 1, color=INK),
                 {"type": "PreferredSizeFitter"}),
            button("BtnConfirm", "OK", (0, -170))])])}

scene = {"root": node("Scene", {"type": "Transform"}, children=[
        node("UICamera", {"type": "Transform"}, {"type": "Camera"}),
        node("UICanvas", rect(), {"type": "Canvas", "fields": {"renderMode": 0, "sortingOrder": 0}},
             {"type": "CanvasScaler", "fields": {"uiScaleMode": 1, "referenceResolution": [1080, 1920],
                                                 "screenMatchMode": 0, "matchWidthOrHeight": 1}},
             {"type": "GraphicRaycaster"}),
        node("EventSystem", {"type": "Transform"}, {"type": "EventSystem"}),
        node("Main", {"type": "Transform"}, {"type": "Main"})])}

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "..", "Resources", "Prefabs")
os.makedirs(out, exist_ok=True)
for name, t in [("UIPanelLaunch", launch), ("UIPanelAppUpdateTip", tip), ("UIPanelUpdateErrorAlert", alert),
                ("LaunchScene", scene)]:
    with open(os.path.join(out, name + ".prefab"), "w", encoding="utf-8") as f:
        json.dump(t, f, ensure_ascii=False, indent=1)
        f.write("\n")
