#!/usr/bin/env python3
"""Writes the captured Chrome windows used by the website parser tests and benchmarks.

Each file holds {"app": <AppIdentity>, "nodes": [<CapturedAccessibilityNode>, ...]}: the nodes in
depth-first document order with their depths, as the recorder captures them on Linux. The output is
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


if __name__ == "__main__":
    write("chrome-news-article.json", news_article())
    write("chrome-youtube-watch.json", youtube_watch())
    write("chrome-bilibili-video.json", bilibili_video())
    write("chrome-olevod-player.json", olevod_player())
    write("chrome-aiyifan-player.json", aiyifan_player())
    write("chrome-zip0-watch.json", zip0_watch())
