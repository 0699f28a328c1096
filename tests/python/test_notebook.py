"""examples/notebook.ipynb runs from start to end: headless through nbconvert with a kernel of this
interpreter, or, without nbconvert and ipykernel, its code cells as one script."""
import importlib.util
import json
import os
import subprocess
import sys
from pathlib import Path

import tessel
from conftest import EXAMPLES

NOTEBOOK = EXAMPLES / "notebook.ipynb"


def _environment(tmp_path):
    env = dict(os.environ)
    # the package this suite tests, and the root found from the notebook's directory, not given
    package_dir = str(Path(tessel.__file__).resolve().parents[1])
    env["PYTHONPATH"] = os.pathsep.join(p for p in (package_dir, env.get("PYTHONPATH")) if p)
    env.pop("TESSEL_ROOT", None)
    env["PYDEVD_DISABLE_FILE_VALIDATION"] = "1"
    env["IPYTHONDIR"] = str(tmp_path / "ipython")
    env["TMPDIR"] = str(tmp_path)  # where the notebook puts what it learns
    return env


def _code_cells(notebook):
    return [c for c in notebook["cells"] if c["cell_type"] == "code"]


def test_notebook_is_stored_without_outputs():
    notebook = json.loads(NOTEBOOK.read_text())
    cells = _code_cells(notebook)
    assert len(cells) >= 8
    for cell in cells:
        assert cell["outputs"] == [] and cell["execution_count"] is None


def test_notebook_runs(tmp_path):
    env = _environment(tmp_path)
    if importlib.util.find_spec("nbconvert") and importlib.util.find_spec("ipykernel"):
        # a kernel of this very interpreter, ahead of any other kernel named python3
        kernels = tmp_path / "jupyter" / "kernels" / "python3"
        kernels.mkdir(parents=True)
        (kernels / "kernel.json").write_text(json.dumps({
            "argv": [sys.executable, "-m", "ipykernel_launcher", "-f", "{connection_file}"],
            "display_name": "Python 3", "language": "python"}))
        env["JUPYTER_PATH"] = str(tmp_path / "jupyter")
        done = subprocess.run(
            [sys.executable, "-m", "nbconvert", "--to", "notebook", "--execute", "--output-dir", str(tmp_path),
             "--ExecutePreprocessor.kernel_name=python3", "--ExecutePreprocessor.timeout=120", str(NOTEBOOK)],
            cwd=tmp_path, env=env, capture_output=True, text=True, timeout=300)
        assert done.returncode == 0, done.stderr[-4000:]
        executed = json.loads((tmp_path / "notebook.ipynb").read_text())
        outputs = [o for c in _code_cells(executed) for o in c["outputs"]]
        assert not [o for o in outputs if o["output_type"] == "error"]
        shown = {kind for o in outputs for kind in o.get("data", {})}
        assert {"image/svg+xml", "image/png"} <= shown  # the pattern drawn, the plot over epochs
        streams = "".join("".join(o["text"]) for o in outputs if o["output_type"] == "stream")
        assert "epoch 1: 100%" in streams and "f1" in streams
    else:
        script = "try:\n    from IPython.display import display\nexcept ImportError:\n    display = print\n"
        script += "\n".join("".join(c["source"]) for c in _code_cells(json.loads(NOTEBOOK.read_text())))
        env["MPLBACKEND"] = "Agg"
        done = subprocess.run([sys.executable, "-c", script], cwd=EXAMPLES, env=env, capture_output=True,
                              text=True, timeout=300)
        assert done.returncode == 0, done.stderr[-4000:]
        assert "epoch 1: 100%" in done.stderr and "f1" in done.stdout
