#!/usr/bin/env python3
"""Writes the captured Chrome windows used by the website parser tests and benchmarks.

Each file holds {"app": <AppIdentity>, "nodes": [<CapturedAccessibilityNode>, ...]}: the nodes in
depth-first document order with their depths. The windows are written by hand in the other
platform's shape (its browser's view class names, subroles and web roles); their "platform" is
"linux" only so that the parsers of this build take them. They are not recordings: see README.md
in this folder, and scripts/record-window for recordings of real Linux windows. The output is
deterministic; run it from this folder after changing it and check the files in.
"""

import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))

LOREM = (
    "The council voted on Tuesday to extend the harbour promenade by another two kilometres, "
    "after a year of public hearings in which residents argued over the cost, the trees that would "
    "be lost and the view from the old lighthouse. Supporters said the walk would bring visitors "
    "back to the waterfront during the winter months."
).split(" ")


def sentence(seed, words=24):
    out = [LOREM[(seed * 7 + i * 3) % len(LOREM)] for i in range(words)]
    text = " ".join(out)
    return text[0].upper() + text[1:].rstrip(",.") + "."


class Window:
    def __init__(self):
        self.nodes = []
        self.depth = 0

    def add(self, role, **fields):
        node = {"role": role, "text": fields.pop("text", ""), "depth": self.depth}
        node["offscreen_geometry"] = False
        for key, value in fields.items():
            node[key] = value
        self.nodes.append(node)
        return node

    def open(self, role, **fields):
        node = self.add(role, **fields)
        self.depth += 1
        return node

    def close(self):
        self.depth -= 1


def browser_frame(w, title, url, tabs):
    w.open("AXWindow", text=title + " - Google Chrome", is_focused=True)
    w.open("AXGroup", class_name="BrowserView")
    w.open("AXTabGroup", class_name="TabStrip")
    for i, tab in enumerate(tabs):
        w.add("AXRadioButton", text=tab, class_name="Tab", is_selected=(i == 0))
    w.add("AXButton", text="New Tab", class_name="NewTabButton")
    w.close()
    w.open("AXToolbar", class_name="ToolbarView")
    for label in ("Back", "Forward", "Reload"):
        w.add("AXButton", text=label, class_name="ToolbarButton", is_enabled=True)
    w.add("AXTextField", text="Address and search bar", value=url, class_name="OmniboxViewViews",
          is_keyboard_focusable=True)
    for label in ("Bookmark this tab", "Extensions", "Chrome"):
        w.add("AXButton", text=label, class_name="ToolbarButton")
    w.close()


def close_frame(w):
    w.close()  # BrowserView
    w.close()  # window


def link_list(w, prefix, count, base):
    w.open("AXList")
    for i in range(count):
        w.open("AXGroup", subrole="AXListItem")
        w.add("AXLink", text=f"{prefix} {i + 1}", url=f"{base}/{prefix.lower().replace(' ', '-')}-{i + 1}")
        w.close()
    w.close()


def news_article():
    url = "https://www.harbourtimes.example/news/2026/12/13/promenade-extension-approved?ref=home#comments"
    title = "Council approves promenade extension | The Harbour Times"
    w = Window()
    browser_frame(w, title, url, [title, "Weather forecast", "Inbox"])
    w.open("AXWebArea", text=title, url=url, class_name="RootWebArea")
    # Banner with the site's sections.
    w.open("AXGroup", subrole="AXLandmarkBanner", class_name="AXLandmarkBanner site-header")
    w.add("AXLink", text="The Harbour Times", url="https://www.harbourtimes.example/")
    w.add("AXButton", text="Subscribe")
    link_list(w, "Section", 12, "https://www.harbourtimes.example")
    w.close()
    # Main navigation.
    w.open("AXGroup", subrole="AXLandmarkNavigation", class_name="AXLandmarkNavigation")
    for group in range(4):
        w.add("AXHeading", text=f"Topics {group + 1}")
        link_list(w, f"Topic {group + 1}", 10, "https://www.harbourtimes.example/topics")
    w.close()
    # The article.
    w.open("AXGroup", subrole="AXLandmarkMain", class_name="AXLandmarkMain article-layout")
    w.open("AXGroup", dom_identifier="article", class_name="article")
    w.add("AXHeading", text="Council approves promenade extension")
    w.add("AXStaticText", text="By Mara Lind, City reporter")
    w.add("AXStaticText", text="13 December 2026")
    for block in range(24):
        w.open("AXGroup", class_name="paragraph")
        w.add("AXStaticText", text=sentence(block, 30))
        if block % 6 == 5:
            w.add("AXLink", text="Read the council's report", url="https://www.harbourtimes.example/report")
        w.close()
        if block == 8:
            # An embedded player in a frame of its own.
            w.open("AXGroup", class_name="embed")
            w.open("AXWebArea", text="Harbour walk video", url="https://player.example/embed/harbour")
            for i in range(20):
                w.add("AXStaticText", text=f"Embedded player caption {i + 1}")
                w.add("AXButton", text=f"Player control {i + 1}")
            w.close()
            w.close()
        if block % 4 == 3:
            w.open("AXGroup", class_name="figure")
            w.add("AXImage", description=f"Photo {block}: the harbour at dusk")
            w.add("AXStaticText", text=f"Figure {block}: the promenade as planned.")
            w.close()
    w.close()
    w.open("AXGroup", class_name="related")
    w.add("AXHeading", text="Related stories")
    for i in range(30):
        w.open("AXGroup", class_name="card")
        w.add("AXLink", text=f"Related story {i + 1}", url=f"https://www.harbourtimes.example/story/{i + 1}")
        w.add("AXStaticText", text=sentence(100 + i, 10))
        w.add("AXImage", description=f"Thumbnail {i + 1}")
        w.close()
    w.close()
    w.open("AXGroup", class_name="comments", dom_identifier="comments")
    w.add("AXHeading", text="Comments")
    for i in range(40):
        w.open("AXGroup", class_name="comment")
        w.add("AXStaticText", text=f"Reader {i + 1}")
        w.add("AXStaticText", text=sentence(200 + i, 14))
        w.add("AXButton", text="Reply")
        w.close()
    w.close()
    w.close()  # main
    # Footer.
    w.open("AXGroup", subrole="AXLandmarkContentInfo", class_name="AXLandmarkContentInfo site-footer")
    link_list(w, "Footer link", 24, "https://www.harbourtimes.example/about")
    w.add("AXStaticText", text="© 2026 The Harbour Times")
    w.close()
    w.close()  # web area
    close_frame(w)
    return {"app": app(url), "nodes": w.nodes}


def youtube_watch():
    url = "https://www.youtube.com/watch?v=M7lc1UVf-VE&t=42s"
    title = "Harbour walk at dusk, 4K - YouTube"
    w = Window()
    browser_frame(w, title, url, [title])
    w.open("AXWebArea", text=title, url=url, class_name="RootWebArea")
    w.open("AXGroup", subrole="AXLandmarkBanner", class_name="AXLandmarkBanner", dom_identifier="masthead")
    w.add("AXButton", text="Guide")
    w.add("AXLink", text="YouTube Home", url="https://www.youtube.com/")
    w.add("AXComboBox", text="Search")
    w.add("AXButton", text="Search")
    w.close()
    w.open("AXGroup", subrole="AXLandmarkMain", class_name="AXLandmarkMain", dom_identifier="content")
    w.open("AXGroup", dom_identifier="player", class_name="html5-video-player")
    w.add("AXGroup", description="Video player")
    for label in ("Play (k)", "Next (SHIFT+n)", "Mute (m)", "Settings", "Full screen (f)"):
        w.add("AXButton", text=label)
    w.add("AXSlider", description="Seek slider", value="42")
    w.close()
    w.add("AXHeading", text="Harbour walk at dusk, 4K", class_name="ytd-watch-metadata")
    w.add("AXLink", text="Coastal Walks", url="https://www.youtube.com/@coastalwalks")
    w.add("AXStaticText", text="112K subscribers")
    for label in ("Subscribe", "Like", "Dislike", "Share", "Save"):
        w.add("AXButton", text=label)
    w.add("AXStaticText", text="24,518 views  3 weeks ago")
    for i in range(6):
        w.add("AXStaticText", text=sentence(300 + i, 18))
    w.add("AXHeading", text="Comments")
    for i in range(150):
        w.open("AXGroup", class_name="ytd-comment-thread-renderer")
        w.add("AXLink", text=f"@viewer{i + 1}", url=f"https://www.youtube.com/@viewer{i + 1}")
        w.add("AXStaticText", text=sentence(400 + i, 12))
        w.add("AXButton", text="Reply")
        w.close()
    w.open("AXGroup", dom_identifier="related", class_name="ytd-watch-next-secondary-results-renderer")
    for i in range(40):
        w.open("AXGroup", class_name="ytd-compact-video-renderer")
        w.add("AXLink", text=f"Up next {i + 1}", url=f"https://www.youtube.com/watch?v=next{i + 1}")
        w.add("AXStaticText", text="Coastal Walks")
        w.add("AXStaticText", text=f"{i + 3}K views")
        w.close()
    w.close()
    w.close()  # main
    w.close()  # web area
    close_frame(w)
    return {"app": app(url), "nodes": w.nodes}


def comment_section(w, count, seed, reply="回复"):
    w.add("AXHeading", text="评论")
    for i in range(count):
        w.open("AXGroup", class_name="reply-item")
        w.add("AXLink", text=f"观众{i + 1}", url=f"https://space.example/{i + 1}")
        w.add("AXStaticText", text=sentence(seed + i, 12))
        w.add("AXButton", text=reply)
        w.close()


def bilibili_video():
    url = "https://www.bilibili.com/video/BV1GJ411x7h7/?p=3&spm_id_from=333.788&vd_source=4f2c"
    title = "港口散步 第三集_哔哩哔哩_bilibili"
    w = Window()
    browser_frame(w, title, url, [title, "哔哩哔哩 (゜-゜)つロ 干杯~-bilibili"])
    w.open("AXWebArea", text=title, url=url, class_name="RootWebArea")
    w.open("AXGroup", subrole="AXLandmarkBanner", class_name="AXLandmarkBanner bili-header")
    for label in ("首页", "番剧", "直播", "游戏中心", "会员购", "漫画"):
        w.add("AXLink", text=label, url="https://www.bilibili.com/")
    w.add("AXComboBox", text="搜索")
    w.close()
    w.open("AXGroup", class_name="video-info-container")
    w.add("AXHeading", text="港口散步", class_name="video-title special-text-indent")
    w.add("AXStaticText", text="12.3万播放 · 2026-12-01 20:00:00")
    w.close()
    w.open("AXGroup", dom_identifier="bilibili-player", class_name="bpx-player-container")
    for label in ("播放", "下一集", "弹幕", "设置", "全屏"):
        w.add("AXButton", text=label)
    w.add("AXSlider", description="进度", value="180")
    w.close()
    w.open("AXGroup", class_name="video-pod")
    w.add("AXHeading", text="视频选集")
    for i in range(24):
        classes = "simple-base-item video-pod__item" + (" active" if i == 2 else "")
        w.add("AXLink", text=f"P{i + 1} 港口散步 第{i + 1}集",
              url=f"https://www.bilibili.com/video/BV1GJ411x7h7/?p={i + 1}", class_name=classes)
    w.close()
    comment_section(w, 120, 500)
    w.close()  # web area
    close_frame(w)
    return {"app": app(url), "nodes": w.nodes}


def olevod_player():
    url = "https://www.olevod.com/player/vod/2-45678-3.html"
    title = "港湾往事 第3集_正在立即播放_欧乐影院"
    w = Window()
    browser_frame(w, title, url, [title])
    w.open("AXWebArea", text=title, url=url, class_name="RootWebArea")
    w.open("AXGroup", class_name="header")
    for label in ("首页", "电影", "连续剧", "动漫", "综艺"):
        w.add("AXLink", text=label, url="https://www.olevod.com/")
    w.close()
    w.open("AXGroup", class_name="player-box")
    w.add("AXHeading", text="港湾往事 第3集", dom_identifier="vodTitle", class_name="vod-title")
    for label in ("播放", "下一集", "全屏"):
        w.add("AXButton", text=label)
    w.close()
    w.open("AXList", class_name="episode-list")
    for i in range(40):
        w.add("AXLink", text=f"第{i + 1}集", url=f"https://www.olevod.com/player/vod/2-45678-{i + 1}.html")
    w.close()
    comment_section(w, 60, 700)
    w.close()  # web area
    close_frame(w)
    return {"app": app(url), "nodes": w.nodes}


def aiyifan_player():
    url = "https://www.yfsp.tv/play/Xk2Lm9"
    title = "港湾往事-12-免费在线观看-爱壹帆国际版"
    w = Window()
    browser_frame(w, title, url, [title])
    w.open("AXWebArea", text=title, url=url, class_name="RootWebArea")
    w.open("AXGroup", class_name="header")
    for label in ("首页", "电影", "电视剧", "综艺", "动漫"):
        w.add("AXLink", text=label, url="https://www.yfsp.tv/")
    w.close()
    w.open("AXGroup", class_name="player-title")
    w.add("AXStaticText", text="港湾往事")
    w.add("AXStaticText", text="第12集")
    w.close()
    w.open("AXGroup", class_name="video-player")
    for label in ("播放", "静音", "全屏"):
        w.add("AXButton", text=label)
    w.close()
    # An advertisement frame with a title of its own.
    w.open("AXWebArea", text="广告", url="https://ads.example/slot/1")
    w.add("AXStaticText", text="广告标题", class_name="player-title")
    w.close()
    w.open("AXList", class_name="media-list")
    for i in range(60):
        classes = "media-button" + (" active" if i == 11 else "")
        w.add("AXLink", text=f"{i + 1}", url=f"https://www.yfsp.tv/play/Xk2Lm9?id=ep{i + 1}", class_name=classes)
    w.close()
    comment_section(w, 60, 800)
    w.close()  # web area
    close_frame(w)
    return {"app": app(url), "nodes": w.nodes}


def zip0_watch():
    url = "https://zip0.com/watch?episode=3&id=10086&source=hls2&t=120"
    title = "港湾往事 第 3 集在线播放｜ZIP0"
    w = Window()
    browser_frame(w, title, url, [title])
    w.open("AXWebArea", text=title, url=url, class_name="RootWebArea")
    w.add("AXHeading", text="港湾往事")
    for label in ("播放", "下一集", "全屏"):
        w.add("AXButton", text=label)
    w.open("AXList", class_name="episodes")
    for i in range(40):
        w.add("AXLink", text=f"第{i + 1}集", url=f"https://zip0.com/watch?source=hls2&id=10086&episode={i + 1}")
    w.close()
    comment_section(w, 40, 900)
    w.close()  # web area
    close_frame(w)
    return {"app": app(url), "nodes": w.nodes}


NAMES = ["Ann Lee", "Bob Marsh", "Carol Diaz", "Dan Okafor", "Eve Novak", "Finn Berg"]


def github_pull_request():
    url = "https://github.com/harbourworks/promenade/pull/128/files?diff=split#r1"
    title = "Widen the promenade walkway by harbourdev · Pull Request #128 · harbourworks/promenade"
    w = Window()
    browser_frame(w, title, url, [title, "Issues · harbourworks/promenade"])
    w.open("AXWebArea", text=title, url=url, class_name="RootWebArea")
    w.open("AXGroup", subrole="AXLandmarkBanner", class_name="AXLandmarkBanner AppHeader")
    for label in ("Code", "Issues", "Pull requests", "Actions", "Projects", "Wiki", "Security", "Insights"):
        w.add("AXLink", text=label, url="https://github.com/harbourworks/promenade")
    w.close()
    w.open("AXGroup", subrole="AXLandmarkMain", class_name="AXLandmarkMain application-main")
    w.add("AXHeading", text="Widen the promenade walkway",
          class_name="PullRequestHeader-module__inlineTitle__Kb2Zq markdown-title")
    w.add("AXStaticText", text="#128")
    w.add("AXStaticText", text="harbourdev wants to merge 6 commits into main")
    w.open("AXGroup", class_name="Layout-sidebar")
    for section in ("Reviewers", "Assignees", "Labels", "Projects", "Milestone", "Development"):
        w.add("AXHeading", text=section)
        for i in range(20):
            w.add("AXLink", text=f"{section} entry {i + 1}", url="https://github.com/harbourworks")
    w.close()
    w.open("AXGroup", class_name="file-tree")
    for i in range(200):
        w.add("AXLink", text=f"src/promenade/segment_{i + 1}.rs", url=f"https://github.com/harbourworks/promenade/pull/128/files#f{i}")
    w.close()
    w.open("AXGroup", class_name="commit-list")
    for i in range(60):
        w.add("AXLink", text=f"Adjust segment {i + 1}", url=f"https://github.com/harbourworks/promenade/commit/{i:040x}")
        w.add("AXStaticText", text=f"{i:07x}")
    w.close()
    w.open("AXGroup", class_name="js-discussion")
    for i in range(20):
        author = ("harbourdev", "mara-lind", "jonsen", "reviewer-bot")[i % 4]
        w.open("AXGroup", dom_identifier=("issue-2040" if i == 0 else f"issuecomment-{3100 + i}"),
               class_name="timeline-comment-group js-minimizable-comment-group")
        w.open("AXGroup", class_name="timeline-comment-header")
        w.add("AXImage", description=f"@{author}")
        w.add("AXLink", text=author, class_name="author Link--primary text-bold", url=f"https://github.com/{author}")
        w.add("AXLink", text=f"{i + 2} days ago", url=f"https://github.com/harbourworks/promenade/pull/128#c{i}")
        w.open("AXGroup", class_name="timeline-comment-actions")
        w.add("AXButton", text="Show options")
        w.close()
        w.close()
        w.open("AXGroup", class_name="comment-body markdown-body js-comment-body")
        for p in range(6):
            w.add("AXStaticText", text=sentence(1000 + i * 6 + p, 20))
        if i % 5 == 2:
            w.add("AXLink", text="@mara-lind", class_name="user-mention", url="https://github.com/mara-lind")
            w.open("AXGroup", class_name="highlight")
            for line in range(8):
                w.add("AXStaticText", text=f"    width: {12 + line}m;")
            w.close()
        w.close()
        w.open("AXGroup", class_name="comment-reactions")
        w.add("AXButton", text="+1 3")
        w.close()
        w.close()
        if i % 4 == 3:
            w.open("AXGroup", class_name="js-timeline-item TimelineItem")
            w.add("AXStaticText", text=f"{author} requested a review")
            w.add("AXLink", text="View changes", url="https://github.com/harbourworks/promenade/pull/128/files")
            w.close()
        if i % 6 == 5:
            w.open("AXGroup", dom_identifier=f"pullrequestreview-{900 + i}",
                   class_name="js-comment review-comment react-issue-comment")
            w.add("AXLink", text="jonsen", class_name="author", url="https://github.com/jonsen")
            w.open("AXGroup", class_name="markdown-body")
            w.add("AXStaticText", text=sentence(2000 + i, 12))
            w.close()
            w.close()
    w.close()
    w.open("AXGroup", class_name="timeline-new-comment js-new-comment-form")
    w.add("AXHeading", text="Add a comment")
    w.add("AXTextArea", text="Leave a comment", value="")
    w.add("AXButton", text="Comment")
    w.close()
    w.close()  # main
    w.open("AXGroup", subrole="AXLandmarkContentInfo", class_name="AXLandmarkContentInfo footer")
    link_list(w, "Footer link", 10, "https://github.com/about")
    w.close()
    w.close()  # web area
    close_frame(w)
    return {"app": app(url), "nodes": w.nodes}


def hackernews_item():
    url = "https://news.ycombinator.com/item?id=42424242&p=2#42424300"
    title = "Harbour town builds a two-kilometre promenade | Hacker News"
    w = Window()
    browser_frame(w, title, url, [title])
    w.open("AXWebArea", text=title, url=url, class_name="RootWebArea")
    w.open("AXTable", dom_identifier="hnmain")
    w.open("AXRow")
    w.add("AXLink", text="Hacker News", url="https://news.ycombinator.com/news")
    for label in ("new", "past", "comments", "ask", "show", "jobs", "submit"):
        w.add("AXLink", text=label, url=f"https://news.ycombinator.com/{label}")
    w.close()
    w.open("AXTable", dom_identifier="42424242", class_name="fatitem")
    w.open("AXGroup", class_name="titleline")
    w.add("AXLink", text="Harbour town builds a two-kilometre promenade", url="https://harbour.example/story")
    w.close()
    w.add("AXStaticText", text="312 points by")
    w.add("AXLink", text="maralind", class_name="hnuser", url="https://news.ycombinator.com/user?id=maralind")
    w.add("AXLink", text="5 hours ago", url=url)
    w.open("AXGroup", class_name="toptext")
    w.add("AXStaticText", text=sentence(3000, 30))
    w.close()
    w.add("AXTextArea", value="")
    w.add("AXButton", text="add comment")
    w.close()
    w.open("AXTable", class_name="comment-tree")
    for i in range(40):
        depth = (0, 1, 2, 1, 0, 1, 2, 3)[i % 8]
        w.open("AXRow", dom_identifier=str(42424300 + i), class_name="athing comtr")
        w.add("AXImage", description=f"indent {depth}")
        w.add("AXLink", text=f"reader{i + 1}", class_name="hnuser", url=f"https://news.ycombinator.com/user?id=r{i}")
        w.add("AXLink", text=f"{i + 1} hours ago", url=f"https://news.ycombinator.com/item?id={42424300 + i}")
        w.open("AXGroup", class_name="commtext c00")
        for p in range(1 + i % 3):
            w.add("AXStaticText", text=sentence(3100 + i * 3 + p, 18))
        w.close()
        w.add("AXLink", text="reply", url=f"https://news.ycombinator.com/reply?id={42424300 + i}")
        w.close()
    w.close()
    w.close()  # hnmain
    w.close()  # web area
    close_frame(w)
    return {"app": app(url), "nodes": w.nodes}


def wikipedia_article():
    url = "https://en.wikipedia.org/wiki/Harbour_promenade#History"
    title = "Harbour promenade - Wikipedia"
    w = Window()
    browser_frame(w, title, url, [title])
    w.open("AXWebArea", text=title, url=url, class_name="RootWebArea")
    w.open("AXGroup", subrole="AXLandmarkBanner", class_name="AXLandmarkBanner vector-header")
    w.add("AXLink", text="Wikipedia The Free Encyclopedia", url="https://en.wikipedia.org/wiki/Main_Page")
    w.add("AXComboBox", text="Search Wikipedia")
    w.close()
    w.open("AXGroup", dom_identifier="vector-toc", class_name="vector-toc")
    w.add("AXHeading", text="Contents")
    for i in range(12):
        w.add("AXLink", text=f"{i + 1} Section {i + 1}", url=f"{url}#s{i}")
    w.close()
    w.add("AXHeading", text="Harbour promenade", dom_identifier="firstHeading", class_name="firstHeading mw-first-heading")
    w.open("AXGroup", dom_identifier="bodyContent", class_name="vector-body")
    w.open("AXGroup", class_name="mw-content-ltr mw-parser-output")
    w.open("AXTable", class_name="infobox vcard")
    for row in ("Location", "Length", "Opened", "Designer", "Surface"):
        w.add("AXStaticText", text=row)
        w.add("AXStaticText", text=f"{row} value")
    w.close()
    for section in range(12):
        w.add("AXHeading", text=f"Section {section + 1}")
        w.add("AXLink", text="edit", class_name="mw-editsection", url=f"{url}?action=edit&section={section}")
        for p in range(4):
            w.add("AXStaticText", text=sentence(4000 + section * 4 + p, 28))
            if p == 1:
                w.add("AXLink", text=f"[{section * 4 + p + 1}]", url=f"{url}#cite_note-{section}")
    w.open("AXGroup", class_name="reflist")
    for i in range(48):
        w.add("AXStaticText", text=f"{i + 1}. Harbour archive, volume {i + 3}.")
    w.close()
    for box in range(3):
        w.open("AXGroup", class_name="navbox")
        w.add("AXHeading", text=f"Harbours of the coast {box + 1}")
        for i in range(20):
            w.add("AXLink", text=f"Harbour {box}-{i}", url="https://en.wikipedia.org/wiki/Harbour")
        w.close()
    w.close()  # parser output
    w.open("AXGroup", dom_identifier="catlinks", class_name="catlinks")
    for i in range(6):
        w.add("AXLink", text=f"Category {i + 1}", url="https://en.wikipedia.org/wiki/Category:Harbours")
    w.close()
    w.close()  # body content
    w.close()  # web area
    close_frame(w)
    return {"app": app(url), "nodes": w.nodes}


def google_results():
    url = "https://www.google.com/search?q=harbour+promenade+walk&oq=harbour+prom&gs_lcrp=EgZjaHJvbWU&sourceid=chrome&ie=UTF-8"
    title = "harbour promenade walk - Google Search"
    w = Window()
    browser_frame(w, title, url, [title])
    w.open("AXWebArea", text=title, url=url, class_name="RootWebArea")
    w.open("AXGroup", subrole="AXLandmarkBanner", class_name="AXLandmarkBanner")
    w.add("AXComboBox", text="Search", value="harbour promenade walk")
    for label in ("All", "Images", "Maps", "News", "Videos"):
        w.add("AXLink", text=label, url="https://www.google.com/search")
    w.close()
    w.open("AXGroup", subrole="AXLandmarkMain", class_name="AXLandmarkMain", dom_identifier="rcnt")
    for i in range(10):
        w.open("AXGroup", class_name="g")
        w.add("AXHeading", text=f"Harbour promenade walk, part {i + 1}")
        w.add("AXLink", text=f"https://harbour.example/walk/{i + 1}", url=f"https://harbour.example/walk/{i + 1}")
        w.add("AXStaticText", text=sentence(5000 + i, 26))
        w.close()
    w.add("AXHeading", text="People also ask")
    for i in range(4):
        w.add("AXButton", text=f"How long is the harbour promenade {i + 1}?")
    w.close()
    w.close()  # web area
    close_frame(w)
    return {"app": app(url), "nodes": w.nodes}


def x_post():
    url = "https://x.com/harbourcouncil/status/1867000000000000001/photo/1?s=20&t=abc"
    title = "Harbour Council on X: \"The promenade extension is approved.\" / X"
    w = Window()
    browser_frame(w, title, url, [title])
    w.open("AXWebArea", text=title, url=url, class_name="RootWebArea")
    w.open("AXGroup", subrole="AXLandmarkNavigation", class_name="AXLandmarkNavigation")
    for label in ("Home", "Explore", "Notifications", "Messages", "Profile", "More"):
        w.add("AXLink", text=label, url=f"https://x.com/{label.lower()}")
    w.close()
    w.open("AXGroup", subrole="AXLandmarkMain", class_name="AXLandmarkMain")
    w.add("AXHeading", text="Post")
    for i in range(30):
        w.open("AXGroup", class_name="article")
        w.add("AXLink", text=("Harbour Council" if i == 0 else f"Neighbour {i}"), url="https://x.com/harbourcouncil")
        w.add("AXStaticText", text=sentence(6000 + i, 16))
        for label in ("Reply", "Repost", "Like", "Bookmark", "Share"):
            w.add("AXButton", text=label)
        w.close()
    w.close()
    w.close()  # web area
    close_frame(w)
    return {"app": app(url), "nodes": w.nodes}


def amazon_product():
    url = "https://www.amazon.co.jp/Harbour-Lantern-Brass/dp/b0c7lantrn?ref=sr_1_3&th=1#customerReviews"
    title = "Amazon.co.jp: Harbour Lantern, brass, 30 cm : Home & Kitchen"
    w = Window()
    browser_frame(w, title, url, [title])
    w.open("AXWebArea", text=title, url=url, class_name="RootWebArea")
    w.open("AXGroup", subrole="AXLandmarkNavigation", class_name="AXLandmarkNavigation", dom_identifier="nav-belt")
    w.add("AXLink", text="Amazon.co.jp", url="https://www.amazon.co.jp/ref=nav_logo")
    w.add("AXComboBox", text="Search Amazon.co.jp")
    link_list(w, "Department", 16, "https://www.amazon.co.jp/b")
    w.close()
    w.open("AXGroup", dom_identifier="dp-container")
    w.open("AXGroup", dom_identifier="centerCol")
    w.open("AXHeading", dom_identifier="title")
    w.add("AXStaticText", text="  Harbour Lantern, brass, 30 cm  ", dom_identifier="productTitle",
          class_name="a-size-large product-title-word-break")
    w.close()
    w.add("AXLink", text="Visit the Harbourworks Store", url="https://www.amazon.co.jp/stores/harbourworks")
    w.add("AXStaticText", text="¥4,980")
    w.open("AXList", dom_identifier="feature-bullets")
    for i in range(8):
        w.add("AXStaticText", text=sentence(7000 + i, 14))
    w.close()
    w.close()
    w.open("AXGroup", dom_identifier="rightCol")
    for label in ("Add to Cart", "Buy Now"):
        w.add("AXButton", text=label)
    w.close()
    w.open("AXGroup", dom_identifier="customerReviews")
    for i in range(30):
        w.open("AXGroup", class_name="review")
        w.add("AXLink", text=f"Customer {i + 1}", url="https://www.amazon.co.jp/gp/profile")
        w.add("AXStaticText", text=sentence(7100 + i, 18))
        w.add("AXButton", text="Helpful")
        w.close()
    w.close()
    w.close()
    w.close()  # web area
    close_frame(w)
    return {"app": app(url), "nodes": w.nodes}


def notion_page():
    url = "https://app.notion.com/p/harbourworks/Promenade-Roadmap-2c1f0e7a9b3d4e5f8a6b7c8d9e0f1a2b?pvs=4"
    title = "(2) Promenade Roadmap | Notion"
    w = Window()
    browser_frame(w, title, url, [title])
    w.open("AXWebArea", text=title, url=url, class_name="RootWebArea")
    w.open("AXGroup", class_name="notion-sidebar-container")
    for i in range(25):
        w.add("AXLink", text=f"Workspace page {i + 1}", url="https://app.notion.com/p/harbourworks")
    w.close()
    w.open("AXGroup", dom_identifier="main", class_name="notion-frame")
    w.open("AXGroup", class_name="notion-page-block")
    w.add("AXTextArea", value="Promenade Roadmap", class_name="content-editable-leaf-rtl")
    w.close()
    for i in range(30):
        kind = ("notion-text-block", "notion-bulleted_list-block", "notion-sub_sub_header-block")[i % 3]
        w.open("AXGroup", class_name=kind)
        w.add("AXTextArea", value=sentence(8000 + i, 16))
        w.close()
    w.open("AXTable", class_name="notion-table-view")
    for r in range(8):
        w.open("AXRow")
        for c in range(4):
            w.open("AXCell")
            w.open("AXGroup", class_name="notion-text-block")
            w.add("AXTextArea", value=f"Cell {r}.{c}")
            w.close()
            w.close()
        w.close()
    w.close()
    w.open("AXGroup", class_name="notion-collection-item")
    w.open("AXGroup", class_name="notion-text-block")
    w.add("AXTextArea", value="Collection card")
    w.close()
    w.close()
    w.add("AXButton", text="Share")
    w.open("AXGroup", class_name="notion-page-view-discussion")
    for i in range(6):
        w.open("AXGroup", class_name="notion-text-block")
        w.add("AXTextArea", value=f"Discussion comment {i + 1}")
        w.close()
    w.close()
    w.close()  # frame
    w.close()  # web area
    close_frame(w)
    window = {"app": app(url), "nodes": w.nodes}
    window["app"]["platform"] = "macos"
    return window


def bilibili_search():
    url = "https://search.bilibili.com/all?keyword=%E6%B8%AF%E5%8F%A3%20%E6%95%A3%E6%AD%A5&from_source=webtop_search"
    title = "港口 散步-哔哩哔哩_bilibili"
    w = Window()
    browser_frame(w, title, url, [title])
    w.open("AXWebArea", text=title, url=url, class_name="RootWebArea")
    w.add("AXComboBox", text="搜索", value="港口 散步")
    for label in ("综合", "视频", "番剧", "影视", "直播", "专栏", "用户"):
        w.add("AXLink", text=label, url="https://search.bilibili.com/all")
    for i in range(42):
        w.open("AXGroup", class_name="bili-video-card")
        w.add("AXLink", text=f"港口散步 第{i + 1}集", url=f"https://www.bilibili.com/video/BV1x{i:08d}")
        w.add("AXStaticText", text=f"UP主{i + 1}")
        w.add("AXStaticText", text=f"{i + 2}万播放")
        w.close()
    w.close()  # web area
    close_frame(w)
    return {"app": app(url), "nodes": w.nodes}


def app(url):
    return {"platform": "linux", "app_id": "com.google.Chrome", "executable": "/opt/google/chrome/chrome",
            "display_name": "Google Chrome", "version": "131.0.6778.139", "browser_url": url}


def write(name, window):
    path = os.path.join(HERE, name)
    with open(path, "w", encoding="utf-8") as out:
        out.write("{\"app\": " + json.dumps(window["app"], ensure_ascii=False) + ",\n\"nodes\": [\n")
        out.write(",\n".join(json.dumps(n, ensure_ascii=False) for n in window["nodes"]))
        out.write("\n]}\n")
    print(f"{name}: {len(window['nodes'])} nodes")


def native_app(app_id, name, executable=None, platform="linux"):
    app = {"platform": platform, "display_name": name}
    if app_id:
        app["app_id"] = app_id
    if executable:
        app["executable"] = executable
    return app


def team_chat():
    """A team chat web app: a channel of 60 messages, each a marked turn with author and time."""
    url = "https://teams.microsoft.com/v2/?chat=19:harbour-promenade"
    title = "Harbour promenade | Microsoft Teams"
    w = Window()
    browser_frame(w, title, url, [title])
    w.open("AXWebArea", text="Harbour promenade | Microsoft Teams", url=url, class_name="RootWebArea")
    w.open("AXGroup", class_name="app-bar")
    for label in ("Activity", "Chat", "Teams", "Calendar", "Files"):
        w.add("AXButton", text=label)
    w.close()
    w.open("AXList", class_name="chat-list")
    for i in range(20):
        w.add("AXLink", text=f"Chat {i + 1}", class_name="chat-list-item")
    w.close()
    w.open("AXGroup", class_name="chat-message-list", dom_identifier="message-list")
    for i in range(60):
        own = i % 5 == 2
        w.open("AXGroup", class_name="chat-message" + (" message-out" if own else ""),
               dom_identifier=f"message-{1000 + i}")
        if not own:
            w.add("AXStaticText", text=NAMES[i % len(NAMES)], class_name="message-author")
        w.add("AXStaticText", text=f"{9 + i // 12}:{(i * 7) % 60:02d}", class_name="message-timestamp")
        w.open("AXGroup", class_name="message-content")
        w.add("AXStaticText", text=sentence(i, 12 + i % 9))
        if i % 4 == 0:
            w.add("AXStaticText", text=sentence(i + 50, 8))
        w.close()
        w.open("AXGroup", class_name="message-reactions")
        w.add("AXButton", text="Like")
        w.add("AXButton", text="More options")
        w.close()
        w.close()
    w.close()
    w.open("AXGroup", class_name="compose-box")
    w.add("AXTextArea", text="Type a message", class_name="ck-editor", is_keyboard_focusable=True)
    w.add("AXButton", text="Send")
    w.close()
    w.close()  # web area
    close_frame(w)
    return {"app": app(url), "nodes": w.nodes}


def gmail_inbox():
    """A Gmail inbox of 50 rows."""
    url = "https://mail.google.com/mail/u/0/#inbox"
    title = "Inbox (12) - ann.lee@example.com - Gmail"
    w = Window()
    browser_frame(w, title, url, [title])
    w.open("AXWebArea", text=title, url=url, class_name="RootWebArea")
    w.open("AXGroup", class_name="nH oy8Mbf")
    w.add("AXButton", text="Compose", class_name="T-I T-I-KE L3")
    w.open("AXList", class_name="aim")
    for label in ("Inbox", "Starred", "Snoozed", "Sent", "Drafts", "More"):
        w.add("AXLink", text=label, class_name="J-Ke n0")
    w.close()
    w.close()
    w.add("AXTextField", text="Search mail", class_name="gb_Oe", is_keyboard_focusable=True)
    w.open("AXTable", class_name="F cf zt")
    for i in range(50):
        unread = i % 4 == 0
        w.open("AXRow", class_name="zA " + ("zE" if unread else "yO"), dom_identifier=f":{300 + i}")
        w.add("AXCheckBox", text="Select", class_name="oZ-jc T-Jo J-J5-Ji")
        w.open("AXCell", class_name="yX xY")
        w.add("AXStaticText", text=NAMES[i % len(NAMES)], class_name="zF" if unread else "yP")
        w.close()
        subject = f"Promenade update {i + 1}"
        snippet = sentence(i, 14)
        w.open("AXCell", class_name="xY a4W", text=subject + "\u00a0-\u00a0" + snippet)
        w.add("AXStaticText", text=subject, class_name="bog")
        w.add("AXStaticText", text=snippet, class_name="y2")
        w.close()
        w.add("AXCell", text=f"{1 + i % 12}:{(i * 13) % 60:02d} PM", class_name="xW xY")
        w.close()
    w.close()
    w.close()  # web area
    close_frame(w)
    return {"app": app(url), "nodes": w.nodes}


def proton_thread():
    """A Proton Mail desktop thread of five messages."""
    w = Window()
    w.open("AXWindow", text="Harbour promenade budget - Proton Mail", is_focused=True)
    w.open("AXGroup", class_name="sidebar")
    for label in ("Inbox", "Drafts", "Sent", "Starred", "Archive", "Spam", "Trash"):
        w.add("AXLink", text=label, class_name="navigation-link")
    w.close()
    w.open("AXGroup", class_name="items-column-list")
    for i in range(30):
        w.open("AXGroup", class_name="item-container")
        w.add("AXStaticText", text=NAMES[i % len(NAMES)], class_name="item-senders")
        w.add("AXStaticText", text=f"Thread {i + 1}", class_name="item-subject")
        w.close()
    w.close()
    w.open("AXGroup", class_name="message-conversation-view")
    w.add("AXHeading", text="Harbour promenade budget", class_name="message-conversation-summary-header")
    for i in range(5):
        w.open("AXGroup", class_name="message-container")
        w.open("AXGroup", class_name="message-header message-header--expanded")
        w.open("AXGroup", class_name="message-header-recipient-labels")
        w.add("AXStaticText", text=NAMES[i % len(NAMES)])
        w.add("AXStaticText", text=f"<{NAMES[i % len(NAMES)].split()[0].lower()}@example.com>")
        w.close()
        w.add("AXStaticText", text=f"Mon, 8 Dec 2026 {9 + i}:15", class_name="message-header-time")
        w.close()
        w.open("AXGroup", class_name="message-content")
        for p in range(3):
            w.add("AXStaticText", text=sentence(i * 3 + p, 30))
        w.close()
        w.open("AXGroup", class_name="message-actions")
        for label in ("Reply", "Reply all", "Forward"):
            w.add("AXButton", text=label)
        w.close()
        w.close()
    w.close()
    w.close()
    return {"app": native_app("ch.protonmail.desktop", "Proton Mail", "/opt/proton-mail/proton-mail"),
            "nodes": w.nodes}


def document_editor():
    """A web document editor: toolbar, outline, search box and the page's editable body."""
    url = "https://www.notion.so/harbour/Promenade-plan-3f2a9c0d8e7b4a1f9c2d3e4f5a6b7c8d"
    title = "Promenade plan"
    w = Window()
    browser_frame(w, title, url, [title])
    w.open("AXWebArea", text=title, url=url, class_name="RootWebArea")
    w.open("AXGroup", class_name="notion-sidebar")
    w.add("AXTextField", text="Search", class_name="notion-search-input")
    for i in range(25):
        w.add("AXLink", text=f"Page {i + 1}", class_name="notion-page-link")
    w.close()
    w.open("AXToolbar", class_name="notion-topbar")
    for label in ("Share", "Comments", "Updates", "Favorite"):
        w.add("AXButton", text=label)
    w.close()
    body = "\n".join(sentence(i, 40) for i in range(30))
    w.open("AXTextArea", text="Promenade plan", value=body, class_name="notion-page-content editor",
           on_screen=True, is_keyboard_focusable=True)
    for i in range(30):
        w.add("AXStaticText", text=sentence(i, 40), class_name="notion-text-block")
    w.close()
    w.add("AXTextField", text="Add a comment", value="Looks good to me", class_name="comment-input")
    w.close()  # web area
    close_frame(w)
    return {"app": app(url), "nodes": w.nodes}


def task_board():
    """A task board of 60 tasks in four columns."""
    w = Window()
    w.open("AXWindow", text="Promenade - Todoist", is_focused=True)
    w.open("AXGroup", class_name="board")
    columns = ["To do", "In progress", "Review", "Done"]
    for c, column in enumerate(columns):
        w.open("AXGroup", class_name="board-section")
        w.add("AXHeading", text=column, class_name="section-title")
        w.open("AXList", class_name="items")
        for i in range(15):
            n = c * 15 + i
            classes = "task-list-item task-item" + (" is-done" if c == 3 else "")
            w.open("AXGroup", class_name=classes, dom_identifier=f"task-{9000 + n}")
            w.add("AXCheckBox", text="Complete task", class_name="task-checkbox")
            w.add("AXStaticText", text=f"Task {n + 1}: " + sentence(n, 5), class_name="task-content task-title")
            w.add("AXStaticText", text=sentence(n + 7, 10), class_name="task-description")
            w.add("AXStaticText", text=NAMES[n % len(NAMES)], class_name="task-assignee")
            w.add("AXStaticText", text=f"{1 + n % 28} Dec", class_name="task-due-date")
            w.add("AXStaticText", text=f"P{1 + n % 4}", class_name="task-priority")
            if c == 1:
                w.add("AXStaticText", text="In progress", class_name="task-status")
            w.close()
        w.close()
        w.close()
    w.close()
    w.close()
    return {"app": native_app("com.todoist.mac.Todoist", "Todoist", "/opt/Todoist/todoist"), "nodes": w.nodes}


def calendar_week():
    """A calendar week of five days with 28 events."""
    days = ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday"]
    titles = ["Standup", "Design review", "Budget sync", "Lunch with Carol", "Site visit", "Planning"]
    w = Window()
    w.open("AXWindow", text="Fantastical", is_focused=True)
    w.open("AXGroup", class_name="week-view")
    for d, day in enumerate(days):
        w.open("AXGroup", class_name="day-column")
        w.add("AXHeading", text=f"{day} {8 + d} December")
        for e in range(5 + d % 2 + (1 if d == 2 else 0)):
            start = 9 + e
            title = titles[(d + e) % len(titles)]
            w.open("AXGroup", class_name="event-cell", help_text=f"{day}, {start}:00 to {start}:45")
            w.add("AXStaticText", text=title, class_name="event-title")
            w.add("AXStaticText", text=f"Room {1 + e}", class_name="event-location")
            w.close()
        w.close()
    w.close()
    w.close()
    return {"app": native_app("com.flexibits.fantastical2.mac", "Fantastical", platform="macos"), "nodes": w.nodes}


def terminal_window():
    """A terminal window with a build log."""
    w = Window()
    w.open("AXWindow", text="ann@harbour: ~/promenade", is_focused=True)
    w.open("AXGroup", class_name="terminal-tabs")
    w.add("AXButton", text="New tab")
    w.close()
    lines = ["$ ninja -C build"] + [f"[{i}/240] Building CXX object src/part{i}.cpp.o" for i in range(1, 241)]
    lines.append("$ ")
    w.add("AXTextArea", text="", value="\n".join(lines), class_name="terminal-output", is_focused=True)
    w.close()
    return {"app": native_app(None, "Warp", "/opt/warpdotdev/warp-terminal/warp-terminal"), "nodes": w.nodes}


def mac(bundle, name):
    return native_app(bundle, name, platform="macos")


def mac_calendar():
    """Calendar's week view: five days of events, each a static text described by title, place and date."""
    days = ["Monday, 8 December", "Tuesday, 9 December", "Wednesday, 10 December", "Thursday, 11 December",
            "Friday, 12 December"]
    titles = ["Standup", "Design review", "Budget sync", "Lunch with Carol", "Site visit", "Planning"]
    w = Window()
    w.open("AXWindow", text="Calendar", is_focused=True)
    w.open("AXToolbar")
    for label in ("Day", "Week", "Month", "Year", "Today"):
        w.add("AXButton", text=label)
    w.close()
    w.open("AXGroup", automation_id="active-view")
    for d, day in enumerate(days):
        w.open("AXGroup", text=day)
        for e in range(6):
            title = titles[(d + e) % len(titles)]
            w.open("AXStaticText", help_text=f"{title}, Room {1 + e}. {day}, {9 + e}:00")
            w.add("AXStaticText", text=title)
            w.close()
        w.close()
    w.close()
    w.close()
    return {"app": mac("com.apple.iCal", "Calendar"), "nodes": w.nodes}


def mac_messages():
    """A Messages transcript of 40 balloons, sides told apart by their position."""
    w = Window()
    w.open("AXWindow", text="Messages", is_focused=True, bounds={"left": 0, "top": 0, "width": 1, "height": 1})
    w.open("AXGroup", text="Conversations")
    for i in range(12):
        w.add("AXStaticText", text=NAMES[i % len(NAMES)])
    w.close()
    w.add("AXStaticText", text="Ann Lee", automation_id="ConversationTitle")
    w.open("AXScrollArea", automation_id="TranscriptCollectionView",
           bounds={"left": 0.3, "top": 0.05, "width": 0.7, "height": 0.85})
    for i in range(40):
        mine = i % 3 == 1
        left = 0.72 if mine else 0.32
        w.open("AXGroup")
        w.add("AXTextArea", value=sentence(i, 6 + i % 10), automation_id="CKBalloonTextView",
              bounds={"left": left, "top": 0.05 + i * 0.02, "width": 0.25, "height": 0.018})
        if i % 8 == 0:
            w.add("AXStaticText", text=f"Today {9 + i // 8}:{(i * 3) % 60:02d}")
        if mine and i % 6 == 1:
            w.add("AXStaticText", text="Delivered")
        w.close()
    w.close()
    w.add("AXTextArea", text="iMessage", is_keyboard_focusable=True)
    w.close()
    return {"app": mac("com.apple.MobileSMS", "Messages"), "nodes": w.nodes}


def mac_whatsapp():
    """A WhatsApp chat of 50 message cells."""
    w = Window()
    w.open("AXWindow", text="WhatsApp", is_focused=True)
    w.add("AXButton", text="Harbour walkers", automation_id="NavigationBar_HeaderViewButton")
    w.open("AXTable", automation_id="ChatMessagesTableView")
    for i in range(50):
        mine = i % 4 == 3
        w.open("AXCell", automation_id="WAMessageBubbleTableViewCell",
               class_name="message-out" if mine else "message-in")
        if not mine:
            w.add("AXStaticText", text=NAMES[i % len(NAMES)], class_name="sender")
        w.add("AXStaticText", text=sentence(i, 8 + i % 7))
        w.add("AXStaticText", text=f"{10 + i // 10}:{(i * 7) % 60:02d}")
        if mine:
            w.add("AXStaticText", text="Read")
        w.close()
    w.close()
    w.close()
    return {"app": mac("net.whatsapp.WhatsApp", "WhatsApp"), "nodes": w.nodes}


def mac_discord():
    """A Discord channel: a content list of 60 message articles."""
    w = Window()
    w.open("AXWindow", text="#promenade | Harbour - Discord", is_focused=True)
    w.open("AXList", subrole="AXContentList", text="Servers")
    for i in range(8):
        w.add("AXButton", text=f"Server {i + 1}")
    w.close()
    w.open("AXList", subrole="AXContentList", text="Messages in promenade")
    for i in range(60):
        w.open("AXGroup", subrole="AXDocument", dom_identifier=f"chat-messages-1183-{4000 + i}")
        if i % 3 == 0:
            w.add("AXHeading", text=NAMES[i % len(NAMES)])
            w.add("AXStaticText", text=f"Today at {9 + i // 10}:{(i * 7) % 60:02d}")
        w.add("AXStaticText", text=sentence(i, 10 + i % 8))
        for label in ("Add reaction", "Reply", "More"):
            w.add("AXButton", text=label)
        w.close()
    w.close()
    w.close()
    return {"app": mac("com.hnc.Discord", "Discord"), "nodes": w.nodes}


def mac_gemini():
    """A Gemini conversation: table rows of prompts and responses with their actions."""
    w = Window()
    w.open("AXWindow", text="Promenade budget - Gemini", is_focused=True)
    w.open("AXTable")
    for i in range(24):
        response = i % 2 == 1
        w.open("AXRow", subrole="AXTableRow")
        w.open("AXCell")
        for p in range(3 if response else 1):
            w.add("AXStaticText", text=sentence(i * 3 + p, 18 if response else 10))
        if response:
            for label in ("Good response", "Bad response", "Copy response", "Regenerate"):
                w.add("AXButton", text=label)
        w.close()
        w.close()
    w.close()
    w.close()
    return {"app": mac("com.google.GeminiMacOS", "Gemini"), "nodes": w.nodes}


def mac_todo():
    """Microsoft To Do: a list of 40 task cells."""
    w = Window()
    w.open("AXWindow", text="Microsoft To Do", is_focused=True)
    w.open("AXTable")
    for i in range(40):
        w.open("AXCell", automation_id="WLTaskCellView")
        w.add("AXCheckBox", text="Complete")
        w.add("AXTextField", value=f"Task {i + 1}: " + sentence(i, 4),
              automation_id="Tasks View - Task Cell - Title Text Field")
        w.add("AXStaticText", text="Tasks")
        w.add("AXButton", text="Importance")
        w.close()
    w.close()
    w.close()
    return {"app": mac("com.microsoft.to-do-mac", "Microsoft To Do"), "nodes": w.nodes}


def mac_omnifocus():
    """OmniFocus: the sidebar outline and the main outline of 40 rows."""
    w = Window()
    w.open("AXWindow", text="Inbox", is_focused=True)
    w.open("AXOutline", text="Sidebar")
    for label in ("Inbox", "Projects", "Tags", "Forecast", "Flagged", "Review"):
        w.open("AXRow")
        w.open("AXCell")
        w.add("AXTextField", value=label)
        w.close()
        w.close()
    w.close()
    w.open("AXOutline")
    for i in range(40):
        w.open("AXRow")
        w.open("AXCell")
        w.add("AXCheckBox", text="Complete")
        w.add("AXTextField", value=f"{1 + i % 28} Dec", automation_id="dateDue")
        w.add("AXTextField", value="Promenade", automation_id="project")
        w.add("AXTextField", value=sentence(i, 5), automation_id="title")
        w.close()
        w.open("AXCell")
        w.add("AXTextField", value="Harbour")
        w.close()
        w.close()
    w.close()
    w.close()
    return {"app": mac("com.omnigroup.OmniFocus4", "OmniFocus"), "nodes": w.nodes}


def mac_document(bundle, name, title, areas, description=None, identifier=None):
    w = Window()
    w.open("AXWindow", text=title, is_focused=True)
    w.open("AXToolbar")
    for label in ("Format", "Insert", "Table", "Chart", "Share"):
        w.add("AXButton", text=label)
    w.close()
    w.open("AXScrollArea")
    for i in range(areas):
        fields = {}
        if description:
            fields["help_text"] = description
        if identifier and i == 0:
            fields["automation_id"] = identifier
        w.add("AXTextArea", value="\n".join(sentence(i * 12 + p, 30) for p in range(12)), **fields)
    w.close()
    w.open("AXGroup", text="Status bar")
    w.add("AXStaticText", text="1,204 words")
    w.close()
    w.close()
    return {"app": mac(bundle, name), "nodes": w.nodes}


def mac_mail_mailboxes():
    """Mail's main viewer with its mailbox list and a message list, no message open."""
    w = Window()
    w.open("AXWindow", text="Inbox — Work · 312 messages, 4 unread", subrole="AXStandardWindow",
           automation_id="Mail.messageViewer.window.1", is_focused=True)
    w.open("AXToolbar")
    for label in ("Get Mail", "New Message", "Archive", "Delete", "Junk", "Reply", "Flag", "Search"):
        w.add("AXButton", text=label)
    w.close()
    w.open("AXOutline", automation_id="MailboxesOutlineView")
    rows = ["Favourites", "All Inboxes", "Work", "Home", "Flagged", "All Drafts", "All Sent", "Smart Mailboxes",
            "Work", "Archive", "Receipts", "Travel", "Home", "Family"]
    for i, label in enumerate(rows):
        w.open("AXRow", is_selected=(i == 2))
        w.open("AXCell")
        w.add("AXImage", help_text="mailbox")
        w.add("AXStaticText", text=label, automation_id="mailbox_title")
        w.close()
        w.close()
    w.close()
    w.open("AXTable", automation_id="MessageList")
    for i in range(110):
        w.open("AXRow")
        w.add("AXStaticText", text=NAMES[i % len(NAMES)])
        w.add("AXStaticText", text=f"Promenade update {i + 1}")
        w.add("AXStaticText", text=sentence(i, 12))
        w.add("AXStaticText", text=f"{1 + i % 12}:{(i * 13) % 60:02d}")
        w.close()
    w.close()
    w.close()
    return {"app": mac("com.apple.mail", "Mail"), "nodes": w.nodes}


# ---- The Slack desktop client (its embedded web client), as captured on Linux ----

SLACK_TEAM = "T012AB3CD"


def slack_app():
    return native_app("com.tinyspeck.slackmacgap", "Slack", "/usr/lib/slack/slack")


def slack_frame(w, title, url, sidebar):
    """The window, its one page, the workspace switcher and the sidebar; leaves the page open."""
    w.open("AXWindow", text=title, is_focused=True)
    w.open("AXWebArea", text="Slack", url=url, class_name="RootWebArea")
    w.open("AXTabGroup", text="Workspaces", class_name="p-team_sidebar__list")
    for i, name in enumerate(["Acme", "Harbour Council", "Side project"]):
        w.add("AXRadioButton", text=name, class_name="p-team_sidebar__team", is_selected=(i == 0))
    w.add("AXButton", text="Add a workspace")
    w.close()
    w.open("AXGroup", class_name="p-tab_rail")
    for label in ("Home", "DMs", "Activity", "Files", "More"):
        w.add("AXButton", text=label, class_name="p-tab_rail__button")
    w.close()
    w.open("AXGroup", class_name="p-channel_sidebar")
    w.add("AXButton", text="Acme", class_name="p-ia4_home_header_menu__button")
    sidebar(w)
    w.close()


def slack_channel_sidebar(w):
    w.open("AXTree", text="Channels and direct messages", class_name="p-channel_sidebar__list")
    for section, count in (("Channels", 60), ("Direct messages", 40)):
        w.add("AXTreeItem", text=section, class_name="p-channel_sidebar__section_heading")
        for i in range(count):
            w.open("AXTreeItem", class_name="p-channel_sidebar__static_list__item", is_selected=(section == "Channels" and i == 0))
            name = "general" if section == "Channels" and i == 0 else (
                f"channel-{i}" if section == "Channels" else NAMES[i % len(NAMES)])
            w.add("AXStaticText", text=name, class_name="p-channel_sidebar__name")
            w.close()
    w.close()


def slack_message(w, i, sender=True, dom_prefix="message-list"):
    """One message group: sender, timestamp, rich-text sections, reactions, a thread bar, actions."""
    w.open("AXGroup", subrole="AXDocument", class_name="c-message_kit__background c-message_kit__message",
           dom_identifier=f"{dom_prefix}_1765580{i:03d}.000{100 + i}")
    w.open("AXGroup", class_name="c-message_kit__gutter")
    if sender:
        w.add("AXImage", help_text=f"{NAMES[i % len(NAMES)]}'s profile picture", class_name="c-base_icon")
    w.close()
    w.open("AXGroup", class_name="c-message_kit__gutter__right")
    if sender:
        w.add("AXButton", text=NAMES[i % len(NAMES)], class_name="c-message__sender_button")
    hour = 9 + i // 12
    w.add("AXLink", text=f"{hour if hour <= 12 else hour - 12}:{(i * 7) % 60:02d} {'AM' if hour < 12 else 'PM'}",
          class_name="c-link c-timestamp", url=f"https://acme.slack.com/archives/C034CD5EF/p1765580{i:03d}000{100 + i}")
    w.open("AXGroup", class_name="c-message_kit__blocks")
    w.open("AXGroup", class_name="p-rich_text_block")
    w.open("AXGroup", class_name="p-rich_text_section")
    w.add("AXStaticText", text=sentence(i, 8 + i % 14))
    if i % 5 == 1:
        w.open("AXLink", text="harbour.example/plan", class_name="c-link", url="https://harbour.example/plan")
        w.add("AXStaticText", text="harbour.example/plan")
        w.close()
    w.close()
    if i % 7 == 3:
        w.open("AXList", class_name="p-rich_text_list")
        for item in range(3):
            w.add("AXStaticText", text=sentence(i + item, 5), class_name="p-rich_text_section")
        w.close()
    w.close()
    w.close()
    if i % 4 == 2:
        w.open("AXGroup", class_name="c-reaction_bar")
        w.add("AXButton", text=f"{1 + i % 5} reactions, react with thumbs up emoji", class_name="c-reaction")
        w.add("AXButton", text="Add reaction…", class_name="c-reaction_add")
        w.close()
    if i % 6 == 3:
        w.open("AXGroup", class_name="c-message__reply_bar")
        w.add("AXLink", text=f"{2 + i % 4} replies", class_name="c-message__reply_count")
        w.add("AXStaticText", text="Last reply today at 11:02 AM", class_name="c-message__reply_bar_last_reply")
        w.add("AXStaticText", text="View thread", class_name="c-message__reply_bar_view_thread")
        w.close()
    w.open("AXToolbar", text="Message actions", class_name="c-message_actions__container")
    for label in ("React", "Reply in thread", "Forward message…", "Save for later", "More actions"):
        w.add("AXButton", text=label, class_name="c-message_actions__button")
    w.close()
    w.close()  # gutter, right side
    w.close()


def slack_composer(w, placeholder):
    w.open("AXGroup", class_name="p-message_input c-composer")
    for label in ("Bold", "Italic", "Link", "Bulleted list"):
        w.add("AXButton", text=label, class_name="c-composer__button")
    w.add("AXTextArea", text=placeholder, class_name="ql-editor", is_keyboard_focusable=True)
    w.add("AXButton", text="Send now", class_name="c-wysiwyg_container__button--send")
    w.close()


def slack_channel():
    """A channel of 40 messages with senders, timestamps, reactions, threads and links."""
    url = f"https://app.slack.com/client/{SLACK_TEAM}/C034CD5EF"
    w = Window()
    slack_frame(w, "general (Channel) - Acme - Slack", url, slack_channel_sidebar)
    w.open("AXGroup", class_name="p-view_contents p-view_contents--primary")
    w.open("AXGroup", class_name="p-view_header")
    w.add("AXHeading", text="general")
    w.add("AXStaticText", text="Company-wide announcements and work-based matters", class_name="p-view_header__topic")
    for label in ("Members 42", "Start huddle", "Canvas", "Pins", "Channel details"):
        w.add("AXButton", text=label)
    w.close()
    w.open("AXToolbar", text="Bookmarks", class_name="p-bookmarks_bar")
    for i in range(10):
        w.add("AXLink", text=f"Bookmark {i + 1}", url=f"https://harbour.example/bookmark/{i + 1}")
    w.close()
    w.open("AXList", subrole="AXContentList", text="general (channel)", class_name="c-virtual_list__scroll_container")
    for i in range(40):
        slack_message(w, i, sender=(i % 3 != 2))
    w.close()
    slack_composer(w, "Message #general")
    w.close()
    w.close()  # page
    w.close()  # window
    return {"app": slack_app(), "nodes": w.nodes}


def slack_canvas():
    """A canvas open in the web client, selected in the file browser's sidebar."""
    file_id = "F056EF7GH"
    url = f"https://app.slack.com/client/{SLACK_TEAM}/unified-files/doc/{file_id}"

    def sidebar(w):
        w.open("AXList", text="Files", class_name="p-browse_sidebar")
        for i in range(12):
            selected = i == 2
            name = "Q3 promenade plan" if selected else f"Document {i + 1}"
            kind = "Canvas" if i % 3 != 1 else "List"
            w.add("AXGroup", help_text=f"{name}, {kind}{', Selected' if selected else ''}, {i + 1} of 12",
                  dom_identifier=file_id if selected else f"F0000{i:02d}AB",
                  class_name="p-browse_sidebar__item_container")
        w.close()

    w = Window()
    slack_frame(w, "Q3 promenade plan - Acme - Slack", url, sidebar)
    w.open("AXGroup", class_name="p-view_contents p-view_contents--primary")
    w.open("AXToolbar", text="Canvas Actions", class_name="p-canvas_toolbar")
    for label in ("Share", "Insert", "Comments", "More"):
        w.add("AXButton", text=label)
    w.close()
    body = "\n".join(sentence(p, 30) for p in range(18))
    w.add("AXTextArea", value=body, help_text="Q3 promenade plan; editing enabled",
          class_name="document-content ql-editor", is_keyboard_focusable=True)
    w.close()
    w.close()  # page
    w.close()  # window
    return {"app": slack_app(), "nodes": w.nodes}


def slack_activity():
    """The Activity view: mentions and replies, each a message group."""
    url = f"https://app.slack.com/client/{SLACK_TEAM}/activity"
    w = Window()
    slack_frame(w, "Activity - Acme - 4 new items - Slack", url, slack_channel_sidebar)
    w.open("AXGroup", class_name="p-view_contents p-view_contents--primary")
    w.add("AXHeading", text="Activity")
    w.open("AXTabGroup", text="Activity filters")
    for label in ("All", "Mentions", "Threads", "Reactions"):
        w.add("AXRadioButton", text=label, is_selected=(label == "All"))
    w.close()
    w.open("AXList", subrole="AXContentList", text="Activity", class_name="p-activity_list")
    for i in range(24):
        w.add("AXStaticText", text=f"Mention in #channel-{i % 5}", class_name="p-activity_item__context")
        slack_message(w, i, dom_prefix="activity-message")
    w.close()
    w.close()
    w.close()  # page
    w.close()  # window
    return {"app": slack_app(), "nodes": w.nodes}


def slack_huddle():
    """A huddle with a direct-message partner and its thread open beside it."""
    url = f"https://app.slack.com/client/{SLACK_TEAM}/D07ANN1EE"
    w = Window()
    slack_frame(w, "Ann Lee - Acme - Slack", url, slack_channel_sidebar)
    w.open("AXGroup", class_name="p-view_contents p-view_contents--primary p-view_contents--huddle")
    w.add("AXHeading", text="Huddle with Ann Lee")
    for name in ("Ann Lee", "You"):
        w.add("AXImage", help_text=f"{name}, speaking" if name == "Ann Lee" else name)
    for label in ("Mute", "Video", "Share screen", "Reactions", "Leave"):
        w.add("AXButton", text=label)
    w.close()
    w.open("AXGroup", text="Huddle thread", class_name="p-view_contents p-view_contents--secondary")
    w.add("AXHeading", text="Thread")
    w.open("AXList", subrole="AXContentList", text="Thread with Ann Lee (direct message, active, 6 replies)")
    for i in range(7):
        slack_message(w, i * 6, dom_prefix="thread-message")
    w.close()
    slack_composer(w, "Reply…")
    w.close()
    w.close()  # page
    w.close()  # window
    return {"app": slack_app(), "nodes": w.nodes}


if __name__ == "__main__":
    write("chrome-news-article.json", news_article())
    write("chrome-youtube-watch.json", youtube_watch())
    write("chrome-bilibili-video.json", bilibili_video())
    write("chrome-olevod-player.json", olevod_player())
    write("chrome-aiyifan-player.json", aiyifan_player())
    write("chrome-zip0-watch.json", zip0_watch())
    write("chrome-github-pull-request.json", github_pull_request())
    write("chrome-hackernews-item.json", hackernews_item())
    write("chrome-wikipedia-article.json", wikipedia_article())
    write("chrome-google-results.json", google_results())
    write("chrome-x-post.json", x_post())
    write("chrome-amazon-product.json", amazon_product())
    write("chrome-notion-page.json", notion_page())
    write("chrome-bilibili-search.json", bilibili_search())
    write("app-team-chat.json", team_chat())
    write("app-gmail-inbox.json", gmail_inbox())
    write("app-proton-thread.json", proton_thread())
    write("app-document-editor.json", document_editor())
    write("app-task-board.json", task_board())
    write("app-calendar-week.json", calendar_week())
    write("app-terminal.json", terminal_window())
    write("mac-calendar-week.json", mac_calendar())
    write("mac-messages-transcript.json", mac_messages())
    write("mac-whatsapp-chat.json", mac_whatsapp())
    write("mac-discord-channel.json", mac_discord())
    write("mac-gemini-chat.json", mac_gemini())
    write("mac-todo-list.json", mac_todo())
    write("mac-omnifocus-outline.json", mac_omnifocus())
    write("mac-pages-document.json", mac_document("com.apple.iWork.Pages", "Pages", "Promenade report", 4, description="Body"))
    write("mac-textedit-document.json",
          mac_document("com.apple.TextEdit", "TextEdit", "notes.txt", 1, identifier="First Text View"))
    write("mac-word-document.json", mac_document("com.microsoft.Word", "Microsoft Word", "Budget.docx", 3))
    write("mac-mail-mailboxes.json", mac_mail_mailboxes())


# ---- Chat assistant windows (desktop chat application, its coding companion, the web site) ----

CHAT_UUID = "6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B"
CHAT_TITLE = "Harbour walk plan"


def chat_sidebar(w, selected, folders):
    """The sidebar: the chat section with 60 chats, then project folders of 6 chats each."""
    w.open("AXGroup", class_name="app-shell-sidebar")
    w.open("AXGroup", class_name="group/nav-section")
    w.add("AXPopUpButton", text="Chat sidebar options")
    w.add("AXButton", text="New chat")
    w.add("AXButton", text="Search")
    chats = [CHAT_TITLE] + [f"{sentence(i, 3)[:-1]} {i}" for i in range(1, 60)]
    for title in chats:
        classes = "sidebar-item"
        if title == selected:
            classes += " data-[app-action-sidebar-thread-selected=true]:bg-primary-ghost-hover bg-primary-ghost-hover"
        w.add("AXButton", text=title, class_name=classes)
    w.close()
    for folder in folders:
        w.open("AXGroup", text=folder, class_name="group/cwd")
        w.add("AXPopUpButton", text=f"Project actions for {folder}")
        for i in range(6):
            title = f"{folder} task {i + 1}"
            classes = "sidebar-item"
            if title == selected:
                classes += (" data-[app-action-sidebar-thread-selected=true]:bg-primary-ghost-hover"
                            " bg-primary-ghost-hover")
            w.add("AXButton", text=title, class_name=classes)
        w.close()
    w.close()


def chat_turns(w, count, assistant="ChatGPT"):
    """Speaker headings with their text, action buttons and time labels."""
    for i in range(count):
        user = i % 2 == 0
        w.open("AXGroup", class_name="conversation-turn-wrapper")
        w.add("AXHeading", text="You said:" if user else f"{assistant} said:")
        w.open("AXGroup", class_name="markdown")
        w.add("AXStaticText", text=sentence(i, 10 if user else 30))
        if not user:
            w.add("AXStaticText", text=sentence(i + 40, 18))
            w.open("AXList")
            for item in range(6):
                w.open("AXGroup", subrole="AXListItem")
                w.add("AXStaticText", text=sentence(i + item, 8))
                w.close()
            w.close()
        w.close()
        w.add("AXStaticText", text=f"{9 + i // 6}:{(i * 7) % 60:02d}")
        w.open("AXGroup", class_name="turn-actions")
        for label in (("Copy", "Edit message") if user else ("Copy", "Good response", "Bad response", "Read aloud")):
            w.add("AXButton", text=label)
        w.add("AXButton", text="Share")
        w.add("AXButton", text="More actions")
        w.close()
        w.close()


def chat_composer(w):
    w.open("AXGroup", class_name="composer")
    w.add("AXButton", text="Add files and more")
    w.add("AXTextArea", text="Ask anything", class_name="prompt-textarea", is_keyboard_focusable=True)
    w.add("AXButton", text="Send")
    w.close()


def chat_toolbar(w, title, project=None, cloud=False):
    w.open("AXToolbar", text="Chat toolbar")
    if project:
        w.add("AXImage", text=f"Project: {project}")
    w.open("AXGroup")
    w.add("AXStaticText", text=title, dom_identifier="conversation-title")
    w.close()
    if cloud:
        w.add("AXButton", text="Cloud chat")
    w.open("AXGroup")
    w.add("AXPopUpButton", text="Chat actions")
    w.close()
    w.close()


def chatgpt_desktop():
    """The desktop chat application: sidebar, header, 40 turns and the composer."""
    w = Window()
    w.open("AXWindow", text="ChatGPT", is_focused=True)
    w.open("AXWebArea", text="ChatGPT")
    chat_sidebar(w, CHAT_TITLE, ["promenade-site", "tide-tables", "lighthouse-app", "ferry-times", "bird-survey",
                                 "harbour-fees"])
    w.open("AXGroup", class_name="main")
    chat_toolbar(w, CHAT_TITLE)
    chat_turns(w, 40)
    chat_composer(w)
    w.close()
    w.close()
    w.close()
    return {"app": native_app("com.openai.chat", "ChatGPT", "/opt/ChatGPT/chatgpt"), "nodes": w.nodes}


def chatgpt_chrome():
    """The same conversation on the web site in Chrome."""
    url = f"https://chatgpt.com/c/{CHAT_UUID}"
    w = Window()
    browser_frame(w, CHAT_TITLE, url, [CHAT_TITLE])
    w.open("AXWebArea", text="ChatGPT", url=url, class_name="RootWebArea")
    w.open("AXGroup", class_name="sidebar")
    w.add("AXButton", text="New chat")
    w.add("AXButton", text="Search chats")
    for i in range(60):
        w.add("AXLink", text=f"{sentence(i, 3)[:-1]} {i}")
    w.close()
    w.open("AXMain")
    chat_turns(w, 40)
    chat_composer(w)
    w.close()
    w.close()
    close_frame(w)
    return {"app": app(url), "nodes": w.nodes}


def codex_desktop():
    """The coding companion: a chat of the project "promenade-site" with its toolbar project image."""
    title = "promenade-site task 3"
    w = Window()
    w.open("AXWindow", text="Codex", is_focused=True)
    w.open("AXWebArea", text="Codex")
    chat_sidebar(w, title, ["promenade-site", "tide-tables"])
    w.open("AXGroup", class_name="main")
    chat_toolbar(w, title, project="promenade-site", cloud=True)
    chat_turns(w, 12)
    chat_composer(w)
    w.close()
    w.close()
    w.close()
    return {"app": native_app("com.openai.codex", "Codex", "/opt/Codex/codex"), "nodes": w.nodes}


def chatgpt_home():
    """The desktop application's home screen: no conversation open."""
    w = Window()
    w.open("AXWindow", text="ChatGPT", is_focused=True)
    w.open("AXWebArea", text="ChatGPT")
    chat_sidebar(w, None, ["promenade-site"])
    w.open("AXGroup", class_name="main")
    w.add("AXHeading", text="What can I help with?")
    w.add("AXButton", text="Search")
    w.close()
    w.close()
    w.close()
    return {"app": native_app("com.openai.chat", "ChatGPT", "/opt/ChatGPT/chatgpt"), "nodes": w.nodes}


if __name__ == "__main__":
    write("app-chatgpt-desktop.json", chatgpt_desktop())
    write("app-chatgpt-chrome.json", chatgpt_chrome())
    write("app-codex-desktop.json", codex_desktop())
    write("app-chatgpt-home.json", chatgpt_home())


# ---- Editors, notes, terminals and the agent chat ----

CODE_LINES = [
    "import express from 'express';",
    "const app = express();",
    "app.get('/tides', (req, res) => {",
    "  res.json(loadTides(req.query.day));",
    "});",
    "function loadTides(day) {",
    "  return tables[day] ?? [];",
    "}",
]


def code(lines, seed=0):
    return "\n".join(CODE_LINES[(seed + i) % len(CODE_LINES)] for i in range(lines))


def editor_view(w, label, lines, seed):
    """One editor view: its rendered lines, then the text area that holds the file."""
    w.open("AXGroup", class_name="editor-instance")
    w.open("AXGroup", class_name="monaco-editor")
    w.open("AXGroup", class_name="view-lines")
    for i in range(lines):
        w.add("AXStaticText", text=CODE_LINES[(seed + i) % len(CODE_LINES)], class_name="view-line")
    w.close()
    w.add("AXTextArea", text=label, value=code(lines, seed), class_name="inputarea monaco-mouse-cursor-text",
          is_keyboard_focusable=True)
    w.close()
    w.close()


def editor_terminal(w, lines, prompt):
    w.open("AXGroup", class_name="terminal-wrapper")
    w.open("AXGroup", class_name="xterm-accessibility-tree")
    for i in range(lines):
        w.add("AXStaticText", text=f"[{i + 1}/{lines}] Compiling src/module{i}.ts")
    w.add("AXStaticText", text=prompt)
    w.close()
    w.close()


def workbench(w, folder):
    """The workbench page: activity bar, explorer of 500 rows, two editor groups, two terminals."""
    w.open("AXGroup", class_name="activitybar")
    for label in ("Explorer", "Search", "Source Control", "Run and Debug", "Extensions"):
        w.add("AXTab", text=label)
    w.close()
    w.open("AXGroup", class_name="sidebar")
    w.open("AXButton", text=f"Explorer Section: {folder}", class_name="pane-header")
    w.add("AXStaticText", text=folder)
    w.close()
    w.open("AXOutline", text="Files Explorer")
    for i in range(500):
        w.open("AXRow", class_name="monaco-list-row")
        w.add("AXStaticText", text=f"module{i}.ts" if i % 10 else f"folder{i // 10}")
        w.close()
    w.close()
    w.close()
    w.open("AXGroup", class_name="editor-group-container")
    w.open("AXTabGroup", class_name="tabs-container")
    w.add("AXTab", text="server.js", is_selected=True)
    w.add("AXTab", text="tides.json")
    w.close()
    editor_view(w, "server.js, Editor Group 1", 160, 0)
    w.close()
    w.open("AXGroup", class_name="editor-group-container")
    w.open("AXTabGroup", class_name="tabs-container")
    w.add("AXTab", text="README.md, preview", is_selected=True)
    w.close()
    editor_view(w, "README.md, Editor Group 2, preview", 120, 3)
    w.close()
    w.open("AXGroup", class_name="panel")
    editor_terminal(w, 120, f"ann@harbour:~/{folder}$ ")
    editor_terminal(w, 80, f"ann@harbour:~/{folder}$ npm test")
    w.close()


def vscode_workbench():
    w = Window()
    w.open("AXWindow", text="server.js - promenade-site - Visual Studio Code", is_focused=True)
    w.open("AXWebArea", text="server.js - promenade-site - Visual Studio Code")
    workbench(w, "promenade-site")
    w.close()
    w.close()
    return {"app": native_app("com.microsoft.VSCode", "Visual Studio Code", "/usr/share/code/code"), "nodes": w.nodes}


ANTIGRAVITY_URL = ("vscode-file://vscode-app/Applications/Antigravity%20IDE.app/Contents/Resources/app/out/vs/code/"
                   "electron-browser/workbench/workbench.html")


def antigravity_workbench():
    w = Window()
    w.open("AXWindow", text="promenade-site \u2014 server.js", is_focused=True)
    w.open("AXWebArea", text="promenade-site \u2014 server.js", url=ANTIGRAVITY_URL)
    workbench(w, "promenade-site")
    w.close()
    w.close()
    app = native_app("com.google.antigravity-ide", "Antigravity IDE",
                     "/Applications/Antigravity IDE.app/Contents/MacOS/Electron", platform="macos")
    app["browser_url"] = ANTIGRAVITY_URL
    return {"app": app, "nodes": w.nodes}


def obsidian_vault():
    """A vault: file tree, the active pane's source editor, and an inactive rendered pane."""
    w = Window()
    w.open("AXWindow", text="Tide tables - harbour - Obsidian 1.5.12", is_focused=True)
    w.open("AXWebArea", text="Obsidian")
    w.open("AXGroup", class_name="nav-files-container")
    for i in range(80):
        w.add("AXStaticText", text=f"Note {i}", class_name="nav-file-title-content")
    w.close()
    w.open("AXGroup", class_name="workspace-leaf")
    w.open("AXGroup", class_name="markdown-preview-view markdown-rendered")
    for i in range(30):
        w.add("AXStaticText", text=sentence(i, 14))
    w.close()
    w.close()
    w.open("AXGroup", class_name="workspace-leaf mod-active")
    w.add("AXStaticText", text="Tide tables", class_name="view-header-title")
    w.open("AXGroup", class_name="markdown-source-view cm-s-obsidian")
    lines = [sentence(i + 5, 12) for i in range(60)]
    w.open("AXTextArea", value="# Tide tables\n" + "\n".join(lines), class_name="cm-content", is_focused=True)
    for line in lines:
        w.add("AXStaticText", text=line, class_name="cm-line")
    w.close()
    w.close()
    w.close()
    w.close()
    w.close()
    return {"app": native_app("md.obsidian", "Obsidian", "/opt/Obsidian/obsidian"), "nodes": w.nodes}


def ghostty_splits():
    """Two split surfaces, the second focused."""
    w = Window()
    w.open("AXWindow", text="vim server.js", is_focused=True)
    w.open("AXGroup", class_name="split")
    w.add("AXTextArea", help_text="Terminal content area",
          value="\n".join(f"[{i}/300] Building src/part{i}.o" for i in range(300)))
    w.add("AXTextArea", help_text="Terminal content area", value=code(200, 2), is_focused=True)
    w.close()
    w.close()
    app = native_app("com.mitchellh.ghostty", "Ghostty", "/Applications/Ghostty.app/Contents/MacOS/ghostty",
                     platform="macos")
    return {"app": app, "nodes": w.nodes}


CINDY_URL = ("file:///Applications/Cindy.app/Contents/Resources/app.asar/.vite/renderer/main_window/index.html"
             "#/cc-agent/0b9c6a3e-1f2d-4c5b-8a7e-6d5c4b3a2f10")


def cindy_chat():
    """An agent chat of 40 turns with times and actions."""
    w = Window()
    w.open("AXWindow", text="Cindy", is_focused=True)
    w.open("AXWebArea", text="Cindy", url=CINDY_URL)
    w.open("AXGroup", class_name="sidebar")
    for i in range(20):
        w.add("AXButton", text=f"Chat {i}")
    w.close()
    w.open("AXGroup", subrole="AXLandmarkMain", class_name="AXLandmarkMain flex-1")
    w.open("AXGroup", class_name="AXSectionHeader")
    w.add("AXStaticText", text="Tide table importer")
    w.close()
    w.open("AXGroup", help_text="Chat file drop area")
    for i in range(40):
        w.open("AXGroup", class_name="scroll-mt-20 group")
        w.open("AXGroup", class_name="AXTimeGroup")
        w.add("AXStaticText", text=f"{9 + i // 10}:{(i * 7) % 60:02d}")
        w.close()
        w.add("AXStaticText", text=sentence(i, 14))
        if i % 2:
            w.add("AXStaticText", text=sentence(i + 9, 10))
            w.add("AXStaticText", text=sentence(i + 11, 6))
        w.open("AXGroup", class_name="message-actions")
        for label in ("Copy", "Retry", "More"):
            w.open("AXButton", text=label)
            w.add("AXStaticText", text=label)
            w.close()
        w.open("AXPopUpButton", text="Model")
        w.add("AXStaticText", text="Sonnet")
        w.close()
        w.close()
        w.close()
    w.close()
    w.add("AXTextArea", text="Message Cindy", is_keyboard_focusable=True)
    w.close()
    w.close()
    w.close()
    app = native_app("com.xd.cindy", "Cindy", "/Applications/Cindy.app/Contents/MacOS/Cindy", platform="macos")
    return {"app": app, "nodes": w.nodes}


if __name__ == "__main__":
    write("app-vscode-workbench.json", vscode_workbench())
    write("app-antigravity-workbench.json", antigravity_workbench())
    write("app-obsidian-vault.json", obsidian_vault())
    write("app-ghostty-splits.json", ghostty_splits())
    write("app-cindy-chat.json", cindy_chat())
    # The Slack desktop client.
    write("app-slack-channel.json", slack_channel())
    write("app-slack-canvas.json", slack_canvas())
    write("app-slack-activity.json", slack_activity())
    write("app-slack-huddle.json", slack_huddle())


# ---- Claude conversations, Claude Code sessions, Claude Design and the Codex agent window ----

CLAUDE_LOCAL_URL = "https://claude.ai/epitaxy/local_3f2e1d0c-9b8a-4765-8432-10fedcba9876"
CLAUDE_SESSION = "Tide importer retries"


def claude_app(url=None, platform="linux"):
    app = native_app("com.anthropic.claudefordesktop", "Claude", "/usr/lib/claude-desktop/claude", platform=platform)
    if url:
        app["browser_url"] = url
    return app


def claude_web():
    """A conversation on Claude's web site in Chrome: 30 marked turns with code blocks."""
    url = "https://claude.ai/chat/0d9e8f7a-6b5c-4d3e-8f1a-2b3c4d5e6f70"
    title = "Harbour tide table parser"
    w = Window()
    browser_frame(w, title, url, [title])
    w.open("AXWebArea", text=title, url=url, class_name="RootWebArea")
    w.open("AXGroup", class_name="sidebar")
    w.add("AXButton", text="New chat")
    w.add("AXLink", text="Chats")
    for i in range(60):
        w.add("AXLink", text=f"{sentence(i, 3)[:-1]} {i}")
    w.close()
    w.open("AXMain")
    for i in range(30):
        user = i % 2 == 0
        w.open("AXGroup", class_name="group relative " + ("font-user-message" if user else "font-claude-response"))
        w.add("AXStaticText", text=sentence(i, 12 if user else 30))
        if not user:
            w.open("AXGroup", class_name="code-block")
            w.add("AXButton", text="Copy")
            for line in range(16):
                w.open("AXGroup", class_name="code-line")
                w.add("AXStaticText", text=CODE_LINES[(i + line) % len(CODE_LINES)])
                w.close()
            w.close()
            w.add("AXStaticText", text=sentence(i + 17, 20))
            for label in ("Copy", "Retry", "Good response", "Bad response"):
                w.add("AXButton", text=label)
        else:
            w.add("AXButton", text="Edit")
        w.close()
    w.open("AXGroup", class_name="composer")
    w.add("AXTextArea", text="Write a message…", is_keyboard_focusable=True)
    w.add("AXButton", text="Send message")
    w.close()
    w.close()
    w.close()
    close_frame(w)
    return {"app": app(url), "nodes": w.nodes}


def claude_code_current():
    """The desktop application's current local coding session, with its session sidebar."""
    w = Window()
    w.open("AXWindow", text="Claude", is_focused=True)
    w.open("AXWebArea", text=f"{CLAUDE_SESSION} - Claude Code", url=CLAUDE_LOCAL_URL)
    w.open("AXGroup", class_name="dframe-sidebar")
    for project in ("tide-tables", "promenade-site"):
        w.open("AXGroup", class_name="group/section")
        w.add("AXButton", text=project, class_name="group/label")
        w.add("AXButton", text=f"New session in {project}")
        for i in range(5):
            w.add("AXStaticText", text=f"{project} session {i}")
            w.add("AXPopUpButton", text=f"More options for {project} session {i}")
        w.close()
    w.close()
    w.open("AXGroup", class_name="dframe-pane-primary")
    w.open("AXGroup", class_name="epitaxy-chat-panel")
    w.open("AXGroup", class_name="epitaxy-titlebar")
    w.open("AXGroup")
    w.add("AXPopUpButton", text="Remote Control")
    w.add("AXButton", text=f"{CLAUDE_SESSION}, rename session")
    w.add("AXPopUpButton", text=f"More options for {CLAUDE_SESSION}")
    w.add("AXPopUpButton", text="tide-tables")
    w.close()
    for label in ("Terminal", "Changes", "Browser", "Files"):
        w.add("AXCheckBox", text=label)
    w.close()
    for i in range(12):
        user = i % 2 == 0
        w.open("AXGroup", class_name="message-body")
        w.add("AXStaticText", text=sentence(i, 10 if user else 26))
        if not user:
            for line in range(5):
                w.add("AXStaticText", text=CODE_LINES[(i + line) % len(CODE_LINES)])
        w.close()
    w.add("AXTextArea", text="Retry the import three times before giving up", is_keyboard_focusable=True)
    w.add("AXButton", text="Send")
    w.close()
    w.close()
    w.close()
    w.close()
    return {"app": claude_app(CLAUDE_LOCAL_URL, platform="macos"), "nodes": w.nodes}


def claude_code_general():
    """The general coding layout: title, session actions, panes, pickers and a running session."""
    w = Window()
    w.open("AXWindow", text="Claude", is_focused=True)
    w.open("AXWebArea", text="Claude")
    w.open("AXGroup", class_name="sidebar")
    for i in range(20):
        w.add("AXButton", text=f"{sentence(i, 3)[:-1]} {i}")
    w.close()
    w.open("AXGroup", class_name="header")
    w.add("AXButton", text=CLAUDE_SESSION)
    w.add("AXPopUpButton", text="Session actions")
    for label in ("Terminal", "Diff", "Browser"):
        w.add("AXCheckBox", text=label)
    w.close()
    for i in range(16):
        w.add("AXHeading", text="You said:" if i % 2 == 0 else "Claude responded:")
        w.add("AXStaticText", text=sentence(i, 14))
    w.open("AXGroup", class_name="composer")
    w.add("AXTextArea", text="Type / for commands", is_keyboard_focusable=True)
    w.add("AXPopUpButton", text="Local")
    w.add("AXPopUpButton", text="tide-tables")
    w.add("AXComboBox", text="main")
    w.add("AXCheckBox", text="worktree")
    w.add("AXPopUpButton", text="Sonnet 4.5")
    w.add("AXPopUpButton", text="Effort: high")
    w.add("AXButton", text="Stop")
    w.close()
    w.close()
    w.close()
    return {"app": claude_app(), "nodes": w.nodes}


def claude_design():
    """The design screen with a typed prompt."""
    w = Window()
    w.open("AXWindow", text="Claude", is_focused=True)
    w.open("AXWebArea", text="Claude")
    w.add("AXHeading", text="Claude Design")
    for i in range(12):
        w.add("AXButton", text=f"Template {i}")
    w.add("AXTextArea", text="A poster for the harbour festival with the tide times", is_keyboard_focusable=True)
    w.add("AXButton", text="Send")
    w.close()
    w.close()
    return {"app": claude_app(), "nodes": w.nodes}


def codex_agent():
    """The coding agent window of the chat application: sidebar, chat title, choices and a typed prompt."""
    w = Window()
    w.open("AXWindow", text="Codex", is_focused=True)
    w.open("AXWebArea", text="Codex")
    w.open("AXGroup", class_name="app-shell-sidebar")
    for i in range(40):
        w.add("AXButton", text=f"{sentence(i, 3)[:-1]} {i}", class_name="sidebar-item")
    w.add("AXTextArea", text="Search chats")
    w.close()
    w.open("AXGroup", class_name="main")
    w.add("AXHeading", text="Fix the build")
    w.add("AXPopUpButton", text="Chat actions")
    for i in range(20):
        w.open("AXGroup", class_name="agent-step")
        w.add("AXStaticText", text=sentence(i, 18))
        w.add("AXStaticText", text=CODE_LINES[i % len(CODE_LINES)])
        w.close()
    w.add("AXStaticText", text="Working for 3m")
    for label, value in (("Select where to run the chat", "Local"), ("Select a local environment", "Default"),
                         ("What branch should this chat start from?", "main"), ("Change permissions", "Auto")):
        w.add("AXStaticText", text=label)
        w.add("AXStaticText", text=value)
    w.add("AXPopUpButton", text="Change project: promenade-site")
    w.add("AXTextArea", text="Then run the linter", is_keyboard_focusable=True)
    w.add("AXButton", text="Steer")
    w.add("AXPopUpButton", text="GPT-5 Codex")
    w.close()
    w.close()
    w.close()
    return {"app": native_app("com.openai.codex", "Codex", "/opt/Codex/codex"), "nodes": w.nodes}


if __name__ == "__main__":
    write("app-claude-web.json", claude_web())
    write("app-claude-code-current.json", claude_code_current())
    write("app-claude-code.json", claude_code_general())
    write("app-claude-design.json", claude_design())
    write("app-codex-agent.json", codex_agent())


# Notes, the database client's table window, the PDF reader with tabs and the Markdown editor.

def notes_window():
    """A note in the notes app: folder list, note list and the note's text view."""
    w = Window()
    w.open("AXWindow", text="Notes", is_focused=True)
    w.open("AXSplitGroup")
    w.open("AXOutline", text="Folders")
    for name in ("iCloud", "All iCloud", "Notes", "Recipes", "Harbour", "Recently Deleted"):
        w.open("AXRow")
        w.add("AXStaticText", text=name)
        w.close()
    w.close()
    w.open("AXTable", text="Notes list")
    for i in range(40):
        w.open("AXRow", is_selected=(i == 0))
        w.add("AXStaticText", text="Groceries" if i == 0 else f"Note {i}")
        w.add("AXStaticText", text=f"{9 + i % 12}:{(i * 7) % 60:02d}")
        w.close()
    w.close()
    w.open("AXScrollArea", automation_id="Note Body Scroll View")
    w.add("AXStaticText", text="12 December 2026 at 09:14", automation_id="_NS:7")
    body = "Groceries\nmilk\neggs\n" + "\n".join(sentence(9000 + i, 10) for i in range(30))
    w.add("AXTextArea", value=body, automation_id="Note Body Text View", is_focused=True)
    w.close()
    w.close()
    w.close()
    return {"app": native_app("com.apple.Notes", "Notes", platform="macos"), "nodes": w.nodes}


def postico_table():
    """A connection's window with the table sidebar (80 tables, users selected) and the content view."""
    w = Window()
    w.open("AXWindow", text="users \u2013 harbour_db", subrole="AXStandardWindow",
           automation_id="PGEDatabaseWindow", is_focused=True)
    w.open("AXToolbar")
    w.add("AXButton", text="Disconnect")
    w.add("AXButton", text="Refresh")
    w.close()
    w.open("AXSplitGroup")
    w.add("AXCheckBox", text="Tables")
    w.add("AXCheckBox", text="Functions")
    w.open("AXScrollArea")
    w.open("AXOutline")
    for i in range(80):
        name = "users" if i == 17 else f"table_{i:02d}"
        w.open("AXRow", subrole="AXOutlineRow", is_selected=(i == 17))
        w.add("AXStaticText", text=name)
        w.close()
    w.close()
    w.close()
    w.add("AXCheckBox", text="Queries")
    w.open("AXGroup")
    for label in ("Content", "Structure", "DDL"):
        w.add("AXRadioButton", text=label)
    w.open("AXTable")
    for r in range(30):
        w.open("AXRow")
        for c in range(5):
            w.add("AXStaticText", text=f"cell {r}.{c}")
        w.close()
    w.close()
    w.close()
    w.close()
    w.close()
    return {"app": native_app("at.eggerapps.Postico", "Postico", platform="macos"), "nodes": w.nodes}


def pdfexpert_tabs():
    """Three open PDFs; the front tab's content and document views carry its path."""
    path = "/Users/ann/Documents/Harbour/./tide-tables-2026.pdf"
    w = Window()
    w.open("AXWindow", text="tide-tables-2026.pdf", is_focused=True)
    w.open("AXTabGroup")
    for i, name in enumerate(("tide-tables-2026.pdf", "promenade-plan.pdf", "minutes.pdf")):
        w.add("AXRadioButton", text=name, is_selected=(i == 0))
    w.close()
    w.open("AXGroup", automation_id="PDFTabContentView " + path)
    w.open("AXUnknown", automation_id="PDFDocumentView " + path.replace("/./", "/"))
    for page in range(12):
        w.add("AXGroup", text=f"Page {page + 1}")
    w.close()
    w.open("AXGroup", text="Thumbnails")
    for page in range(12):
        w.add("AXImage", text=f"Page {page + 1}")
    w.close()
    w.close()
    w.close()
    return {"app": native_app("com.readdle.PDFExpert-Mac", "PDF Expert", platform="macos"), "nodes": w.nodes}


def typora_document():
    """A Markdown file: outline sidebar and the editing surface."""
    w = Window()
    w.open("AXWindow", text="harbour-notes.md", is_focused=True)
    w.open("AXWebArea", text="Typora")
    w.open("AXGroup", dom_identifier="typora-sidebar")
    for i in range(12):
        w.add("AXStaticText", text=f"Section {i + 1}")
    w.close()
    lines = ["# Harbour notes"] + [sentence(9500 + i, 14) for i in range(40)]
    w.add("AXTextArea", value="\n\n".join(lines), dom_identifier="write", is_focused=True)
    w.close()
    w.close()
    return {"app": native_app("abnerworks.Typora", "Typora", platform="macos"), "nodes": w.nodes}


if __name__ == "__main__":
    write("mac-notes-note.json", notes_window())
    write("app-postico-table.json", postico_table())
    write("app-pdfexpert-tabs.json", pdfexpert_tabs())
    write("app-typora-document.json", typora_document())
