"""What the Windows zips' and installers' writers share: the release's date, and an output
written to a temporary beside it and renamed into place."""
import contextlib
import os
import pathlib
import subprocess


def epoch():
    """SOURCE_DATE_EPOCH, else the date of the commit (scripts/source-date-epoch)."""
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    script = pathlib.Path(__file__).resolve().parent.parent / "scripts" / "source-date-epoch"
    return int(subprocess.run([str(script)], check=True, capture_output=True, text=True).stdout)


@contextlib.contextmanager
def written_beside(out):
    """The temporary OUT.part to write; renamed to OUT when the block ends, removed if it fails
    or is interrupted."""
    part = out.with_name(out.name + ".part")
    try:
        yield part
        os.replace(part, out)
    except BaseException:
        part.unlink(missing_ok=True)
        raise
