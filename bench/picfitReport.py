"""Summarises picfit's benchmark: the errors of each method over the
pictures (quality.tsv from picfitQuality) and the times of hyperfine's
runs (speed.json).

    python3 picfitReport.py quality.tsv speed.json mogrify.json results.md"""
import json
import statistics
import sys


def main():
    quality_path, speed_path, mogrify_path, out_path = sys.argv[1:5]
    with open(quality_path) as f:
        header = f.readline().rstrip("\n").split("\t")
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    methods = header[1:]
    errors = {m: [float(r[i + 1]) for r in rows] for i, m in enumerate(methods)}
    baseline = statistics.mean(errors["textbook_floyd"])
    default = errors["picfit_default"]
    beats_im = sum(1 for d, im in zip(default, errors["imagemagick"]) if d < im)
    ties_im = sum(1 for d, im in zip(default, errors["imagemagick"]) if d == im)
    out = ["## Quality (%d pictures)" % len(rows), "",
           "Mean error (blurred, linear light, 0 to 1) of each method, and its ratio to textbook serpentine",
           "Floyd-Steinberg in linear light; the share of pictures on which it beats ImageMagick.", "",
           "| method | mean error | / textbook | beats ImageMagick on |", "|---|---|---|---|"]
    for m in methods:
        mean = statistics.mean(errors[m])
        wins = sum(1 for e, im in zip(errors[m], errors["imagemagick"]) if e < im)
        out.append("| %s | %.4f | %.3f | %s |" % (m, mean, mean / baseline,
                                                "-" if m == "imagemagick" else "%d of %d (%.0f%%)" %
                                                (wins, len(rows), 100.0 * wins / len(rows))))
    out += ["", "picfit's default beats ImageMagick on %d of %d pictures (%.0f%%; %d equal), its mean error is"
            " %.3f x the textbook's." % (beats_im, len(rows), 100.0 * beats_im / len(rows), ties_im,
                                         statistics.mean(default) / baseline)]
    with open(speed_path) as f:
        results = {r["command"]: r for r in json.load(f)["results"]}
    with open(mogrify_path) as f:
        results.update({r["command"]: r for r in json.load(f)["results"]})
    floor = statistics.median(results["decodeFloor"]["times"])
    out += ["", "## Speed", "",
            "| program | median s | min s | max s | / decodeFloor |", "|---|---|---|---|---|"]
    for name in ("decodeFloor", "picfit", "mogrify"):
        times = results[name]["times"]
        out.append("| %s | %.3f | %.3f | %.3f | %.2f |" % (name, statistics.median(times), min(times), max(times),
                                                           statistics.median(times) / floor))
    with open(out_path, "w") as f:
        f.write("\n".join(out) + "\n")


main()
