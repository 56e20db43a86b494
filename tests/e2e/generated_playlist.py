"""A playlist of any size as an editor saves it, the same text as tests/support/playlist_generator.h
makes: one element per line, Chinese titles and long addresses, about 7 MB for the largest the
Catalogue holds (100 categories of 500 entries)."""


def generate_playlist(categories, entries_per_category):
    lines = ['<?xml version="1.0" encoding="utf-8"?>', "<KXN>"]
    for c in range(1, categories + 1):
        lines.append(f'  <Nodes name="分类{c:03d} 电影">')
        for e in range(1, entries_per_category + 1):
            address = f"thunder://QUFodHRwOi8vbWVkaWEuZXhhbXBsZS5jb20vc2VyaWVz/c{c:03d}/e{e:03d}/bluestone.mp4ZZ"
            lines.append(f'    <mms Tit="青石巷 第{e:03d}集 高清版" Url="{address}" />')
        lines.append("  </Nodes>")
    lines.append("</KXN>")
    return ("\n".join(lines) + "\n").encode("utf-8")
