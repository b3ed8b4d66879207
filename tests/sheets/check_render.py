"""The pictures of examples/render.sh."""

import os
import subprocess

from harness import group


@group("render")
def group_render(g, r):
    """The sample renders to PNG in all three styles, and the wrapped listing."""
    script = os.path.join(r.source_dir, "examples", "render.sh")
    out = os.path.join(r.work, "render")
    with g.case("examples/render.sh"):
        run = subprocess.run(["bash", script, r.vantrel, out], capture_output=True)
        g.expect(run.returncode == 0, f"exit {run.returncode}: {run.stderr.decode()[-400:]}")
        for name in ("sample-portrait", "sample-landscape", "sample-compressed", "listing"):
            png = os.path.join(out, f"{name}-1.png")
            ok = os.path.exists(png) and open(png, "rb").read(8) == b"\x89PNG\r\n\x1a\n"
            g.expect(ok, f"no {png}")
