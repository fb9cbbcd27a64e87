#!/usr/bin/env python3
"""Moves the files of views/ and playback/ into their groups' sub-folders and rewrites every include of them.

Run again on a tree whose files are already moved, it only rewrites includes that still name the old paths (work
begun before the move):  python3 scripts/group-window-folders.py .
"""
import os
import re
import subprocess
import sys

ROOT = sys.argv[1] if len(sys.argv) > 1 else "."
GROUPS = {
    "views": {
        "Grid": ["QVThumnailBrowserView", "QVThumnailBrowserViewMouse", "QVThumnailBrowserViewDownloads",
                 "QVThumnailBrowserViewSelection", "QVThumbnailViewLayoutManager", "QVItemDrawClass",
                 "QVSelectionIndexArray", "QVThumbnailScrollVew", "QVGridDragImage"],
        "List": ["QVListViewClass", "QVListTableModel", "QVListColumn", "QVListHeaderView", "iTableColumnHeaderCell",
                 "iTableSelectedColumnHeaderCell", "QVListCellDelegate", "QVTextImageCell", "QVControlsCell",
                 "QVRatingLevelIndicatorCell", "QVProgressLevelIndicatorCell", "QVListCellMark"],
        "CoverFlow": ["QVMessageView"],
        "Commands": ["QVContextMenuHandler", "QVItemCommandMenu", "QVItemCommandValidator", "QVItemDragPasteboard",
                     "QVItemHandlerCalls", "QVParentalLock", "QVRestrictionClip"],
        "Info": ["QVItemInfoController", "QVItemInfoSection", "QVItemImageInfo", "QVPreviewURLDownloadSheet",
                 "QVVeltrioURLStrip"],
        "WebPreview": ["QVWebAddress"],
        "Controls": ["QVButton", "QVChannelButton", "QVSegmentedControl", "QVStepper", "QVZoomSlider",
                     "QVSlideshowPopUpButton", "QVSlideshowPopUpButtonCell", "QVCustomScroller", "QVScrollView",
                     "QVSplitView", "QVTextField", "QVTextView", "QVCustomFontTextFeild", "QVThreeSliceImages",
                     "QVNamedImage", "QVActivateButtonDelegate", "QVVersionInfoTextFieldCell",
                     "QVProgressIndicatorController", "QVProgressIndicatorView", "QVProgressWheel",
                     "QVProgressBarCell", "QVScrollNotifications"],
    },
    "playback": {
        "Handler": ["QVPlayHandler", "QVPlayHandlerHost", "QVPlayList", "QVPlaybackDefaults"],
        "Shared": ["QVPlayController", "QVFullscreenWindow", "QVControlBarOverlay", "QVControlBarGeometry",
                   "QVBarTimer"],
        "Movie": ["QVMovieController", "QVMovieDisplayModes", "MovieEngine", "QtMovieEngine", "MovieView",
                  "QVQTMovieView", "QVMovieMessage", "QVPlaybackTexts", "QVMovieTimeText",
                  "QVRemoteFeedbackWindow"],
        "MovieBar": ["QVSlider", "QVControllerSliderCell", "QVPlayControlButton", "QVPlayControlDelegate",
                     "QVPlayerPictures"],
        "Photo": ["QVImageController", "QVImageView"],
        "Info": ["QVFullScreenInfoController", "QVCustomTextView", "QVDescriptionBox"],
        "Channel": ["QVChannelController", "QVChannelOrder", "QVChannelTableView", "QVChannelTableCell",
                    "QVPlayInfoCell", "QVInfoTextView", "QVOverLayWindow"],
        "Services": ["QVMovieClip", "QVChatStateChange"],
    },
}

def git(*args):
    return subprocess.run(["git", "-C", ROOT, *args], check=True, capture_output=True, text=True).stdout

renames = {}  # old path -> new path
moved = 0
for top, groups in GROUPS.items():
    for sub, stems in groups.items():
        os.makedirs(os.path.join(ROOT, top, sub), exist_ok=True)
        for stem in stems:
            found = False
            for ext in (".h", ".cpp"):
                old = f"{top}/{stem}{ext}"
                new = f"{top}/{sub}/{stem}{ext}"
                if os.path.exists(os.path.join(ROOT, old)):
                    git("mv", old, new)
                    moved += 1
                if os.path.exists(os.path.join(ROOT, new)):
                    renames[old] = new
                    found = True
            if not found:
                sys.exit(f"missing: {top}/{stem}")

pattern = re.compile(r'(#\s*include\s+")(' + "|".join(re.escape(k) for k in renames if k.endswith(".h")) + r')(")')
touched = []
for path in git("ls-files").split("\n"):
    if not path.endswith((".h", ".hpp", ".cpp", ".cc", ".mm")):
        continue
    full = os.path.join(ROOT, path)
    if not os.path.isfile(full):
        continue
    with open(full, encoding="utf-8") as f:
        text = f.read()
    new_text = pattern.sub(lambda m: m.group(1) + renames[m.group(2)] + m.group(3), text)
    if new_text != text:
        with open(full, "w", encoding="utf-8") as f:
            f.write(new_text)
        touched.append(path)
if touched:
    subprocess.run(["clang-format", "-i", *touched], cwd=ROOT, check=True)
print(f"{moved} files moved, {len(touched)} files rewritten")
