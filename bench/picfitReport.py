"""Summarises picfit's benchmark: both scores of each method over the
pictures (quality.tsv from picfitQuality: "METHOD tone" and "METHOD
structure" columns) and the times of hyperfine's runs (speed.json).

    python3 picfitReport.py quality.tsv speed.json mogrify.json results.md"""
import json
import statistics
import sys


def per_part(d, rows, column, structure, tone, im, im_tone=None):
    lines = []
    kinds = [r[column["kind"]] for r in rows]
    for label, part in (("all", None), ("game art", "game"), ("the rest", "other")):
        pick = [i for i, k in enumerate(kinds) if part is None or k == part]
        ours, theirs = [structure[d][i] for i in pick], [im[i] for i in pick]
        wins = sum(1 for a, b in zip(ours, theirs) if a > b)
        floor = statistics.mean(tone["textbook_floyd"][i] for i in pick)
        lines.append("| %s | %s (%d) | %.3f | %.3f | %d (%.0f%%) | %.2f | %.2f |" % (
            d, label, len(pick), statistics.mean(ours), statistics.mean(theirs), wins, 100.0 * wins / len(pick),
            statistics.mean(tone[d][i] for i in pick) / floor,
            statistics.mean((im_tone or tone["imagemagick"])[i] for i in pick) / floor))
    return lines


def main():
    quality_path, speed_path, mogrify_path, out_path = sys.argv[1:5]
    with open(quality_path) as f:
        header = f.readline().rstrip("\n").split("\t")
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    column = {name: i for i, name in enumerate(header)}
    methods = [name[:-len(" tone")] for name in header if name.endswith(" tone")]
    tone = {m: [float(r[column[m + " tone"]]) for r in rows] for m in methods}
    structure = {m: [float(r[column[m + " structure"]]) for r in rows] for m in methods}
    baseline = statistics.mean(tone["textbook_floyd"])
    im = structure["imagemagick"]
    out = ["## Quality (%d pictures)" % len(rows), "",
           "For each method, the two scores on the cover fitted to 64x64 (picfitQuality.cpp tells how they are",
           "taken): tone, the mean blurred linear-light error, also as a multiple of textbook serpentine",
           "Floyd-Steinberg in linear light (lower is better); structure, the mean SSIM of the displayed pixels",
           "against the picture in its sRGB coding (higher is better), and on how many pictures it is higher than",
           "ImageMagick's.", "",
           "| method | tone | tone / textbook | structure | structure above ImageMagick's on |",
           "|---|---|---|---|---|"]
    for m in methods:
        if " within" in m or m == "imagemagick_framed":
            continue
        t, s = statistics.mean(tone[m]), statistics.mean(structure[m])
        wins = sum(1 for a, b in zip(structure[m], im) if a > b)
        out.append("| %s | %.4f | %.2f | %.3f | %s |" % (
            m, t, t / baseline, s, "-" if m == "imagemagick" else "%d of %d (%.0f%%)" % (wins, len(rows), 100.0 * wins / len(rows))))
    out += ["", "picfit's crisp with --fit contain (picfit_default) and with the automatic framing, picfit's default",
            "now (picfit_auto, scored against the region it framed), on each part of the set (tone as a multiple",
            "of the textbook's on the same part):", "",
            "| method | pictures | structure | ImageMagick's | above ImageMagick's on | tone / textbook | ImageMagick's |",
            "|---|---|---|---|---|---|---|"]
    for d in ("picfit_default", "picfit_auto"):
        out += per_part(d, rows, column, structure, tone, im)
    out += ["", "The automatic framing against ImageMagick on the same framing (ImageMagick run on the region auto",
            "took, both scored against that region fitted as contain fits it):", "",
            "| method | pictures | structure | ImageMagick's | above ImageMagick's on | tone / textbook | ImageMagick's |",
            "|---|---|---|---|---|---|---|"]
    out += per_part("picfit_auto", rows, column, structure, tone, structure["imagemagick_framed"],
                    tone["imagemagick_framed"])
    with open(speed_path) as f:
        results = {r["command"]: r for r in json.load(f)["results"]}
    with open(mogrify_path) as f:
        results.update({r["command"]: r for r in json.load(f)["results"]})
    floor = statistics.median(results["decodeFloor"]["times"])
    out += ["", "## Speed", "",
            "| program | median s | min s | max s | / decodeFloor |", "|---|---|---|---|---|"]
    for name in ("decodeFloor", "picfit", "picfit_light_true", "mogrify"):
        times = results[name]["times"]
        out.append("| %s | %.3f | %.3f | %.3f | %.2f |" % (name, statistics.median(times), min(times), max(times),
                                                           statistics.median(times) / floor))
    with open(out_path, "w") as f:
        f.write("\n".join(out) + "\n")


main()
