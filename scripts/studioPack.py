"""Packs the page's WebAssembly module into one script, kiv-wasm.js, that a
page opened from the file system can load (it may fetch nothing): the
module's JavaScript as a string, for the worker made from it, and its
WebAssembly deflated and in base64.

    python3 scripts/studioPack.py MODULE.js MODULE.wasm OUT.js
"""
import base64
import json
import sys
import zlib


def main():
    module_js, module_wasm, out = sys.argv[1:4]
    with open(module_js, encoding="utf-8") as f:
        source = f.read()
    with open(module_wasm, "rb") as f:
        wasm = f.read()
    deflated = zlib.compress(wasm, 9)
    with open(out, "w", encoding="ascii", newline="\n") as f:
        f.write("// kivtools' programs for the page, compiled to WebAssembly (scripts/studio.sh).\n")
        f.write("var KIV_MODULE_SOURCE = " + json.dumps(source) + ";\n")
        f.write('var KIV_WASM = "' + base64.b64encode(deflated).decode("ascii") + '";\n')


if __name__ == "__main__":
    main()
