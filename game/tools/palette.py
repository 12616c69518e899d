"""Colours of the sample game's panels, shared by its template scripts.

Every text keeps a contrast of at least 4.5:1 against what is drawn under it
(the sample's templates are checked for it by
tests/unit/framework_uipanels/SampleColoursTest.cpp): INK on light surfaces,
the text's default white on dark ones and on the buttons below."""

INK = (0.12, 0.13, 0.18, 1)            # text on light surfaces (the shell's dialogs use the same)
BUTTON = (0.1, 0.4, 0.8, 1)            # white labels: 5.5:1
BUTTON_DANGER = (0.72, 0.2, 0.16, 1)   # white labels: 5.9:1 (reset, close)
WINDOW_LIGHT = (0.95, 0.95, 0.97, 1)   # under INK: 15:1
WINDOW_WHITE = (1, 1, 1, 1)            # under INK: 17:1
REWARD = (0.95, 0.78, 0.25, 1)         # under INK: 10.5:1
