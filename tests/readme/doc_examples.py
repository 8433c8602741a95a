#!/usr/bin/env python3
"""Keeps the examples of the README and the guides true: their programs are
built, their commands run, and the output they show is what the commands print.

A Markdown code block says what it is in its fence's info string: the language
first, then words `key=value`:

  ```cpp                      a fragment: compiled only (compile_readme_snippets.sh)
  ```cpp program=PATH         a complete program: built (see the configure step
                              below) as the executable PATH, relative to the
                              example's directory (`my_tests`, `build/my_tests`)
        link=harness_main     what it links: qor::harness_main (the default),
             harness          qor::harness (it has its own main), or
             gtest_main       qor::gtest_main (a GoogleTest suite)
        file=PATH             it is also the file PATH of the guide's project
  ```cmake file=PATH          a file of the guide's project (not built here)
  ```console                  commands, each a line `$ COMMAND`, with the
                              output it prints below it. They run with bash in
                              the directory of the last program block above
                              them; `in=checkout` runs them in the source
                              checkout instead, with `target/debug/` standing
                              for the build's output directory.
  ```sh run                   commands that the installed-package test runs in
                              the guide's project (`shell` below), `/opt/qor`
                              standing for the installed prefix
  ```sh not-run               commands that no test runs here: each such block
                              says in the text why (they build this checkout
                              itself, or need a card). A ```sh block must say
                              one or the other.

Output is compared after the same normalisation on both sides, as any run
differs in these places only:
  - times: a number with a fraction followed by `s` (`finished in 0.00s`,
    `<0.013s>`) reads `N.NNs`, and the JSON events' `"exec_time": 0.0027`
    reads `"exec_time": N.NN`;
  - thread ids: `thread 'NAME' (4465)` reads `thread 'NAME' (TID)`;
  - the example's own directory is left out of paths, absolute or relative
    to the build's directory (the guides show source paths as written in the
    project, `tests/tile_test.cpp:21:5`);
  - lines of tests that ran at the same time finish in any order: a run of
    consecutive lines `test NAME ... RESULT` compares sorted;
  - the random part of a directory that scripts/run-shards.sh makes
    (`/tmp/run-shards.Xc81Tq`) reads `XXXXXX`;
  - the line bash adds for a command that a signal ended
    (`bash: line 1:  2093 Aborted  ./crashing`) is left out: its process id
    differs, and an interactive shell writes it otherwise;
  - trailing white space and trailing blank lines.
A command's exit status is not compared: a guide that shows a failing run
shows the status with `; echo "status: $?"`.

Subcommands:
  extract OUT_DIR MARKDOWN...
      writes each program block to OUT_DIR/<name>/<file> and OUT_DIR/programs.cmake,
      one `qor_doc_program(NAME DIR SOURCE EXECUTABLE LINK)` per program (a
      file is rewritten only when its text changed, so the build compiles only
      what changed).
  run OUT_DIR OUTPUT_DIR SOURCE_DIR MARKDOWN...
      runs every console block and compares its output.
  shell PREFIX WORK_DIR MARKDOWN...
      for each Markdown file with `file=` blocks or `sh run` blocks, writes the
      project into WORK_DIR/<file stem>, runs the `sh run` blocks there in
      order, then the console blocks of its programs, against the prefix.
"""

import difflib
import os
import re
import shlex
import subprocess
import sys
from pathlib import Path

FENCE = re.compile(r"^( *)```(\S*)(.*)$")
LINKS = ("harness_main", "harness", "gtest_main")


class Block:
    def __init__(self, path, line, language, options, text):
        self.path = path
        self.line = line
        self.language = language
        self.options = options
        self.text = text

    def where(self):
        return f"{self.path}:{self.line}"


def parse_options(words, where):
    options = {}
    for word in words.split():
        key, _, value = word.partition("=")
        if key in options:
            raise SystemExit(f"{where}: `{key}` given twice")
        options[key] = value
    return options


def blocks_of(path):
    """The fenced code blocks of a Markdown file, in order."""
    blocks = []
    lines = Path(path).read_text(encoding="utf-8").splitlines()
    number = 0
    while number < len(lines):
        match = FENCE.match(lines[number])
        number += 1
        if not match:
            continue
        indent, language, rest = len(match.group(1)), match.group(2), match.group(3)
        start = number
        body = []
        while number < len(lines) and not re.match(r"^ *``` *$", lines[number]):
            body.append(lines[number][indent:])
            number += 1
        if number == len(lines):
            raise SystemExit(f"{path}:{start}: the block never ends")
        number += 1
        where = f"{path}:{start}"
        blocks.append(Block(path, start, language, parse_options(rest, where), "\n".join(body) + "\n"))
    return blocks


def program_name(block):
    return Path(block.options["program"]).name


def programs_of(paths):
    programs = {}
    for path in paths:
        for block in blocks_of(path):
            if block.language != "cpp" or "program" not in block.options:
                continue
            name = program_name(block)
            if name in programs:
                raise SystemExit(f"{block.where()}: program `{name}` is also at {programs[name].where()}")
            link = block.options.get("link", "harness_main")
            if link not in LINKS:
                raise SystemExit(f"{block.where()}: link={link}: not one of {', '.join(LINKS)}")
            programs[name] = block
    return programs


def write_if_changed(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    if not path.exists() or path.read_text(encoding="utf-8") != text:
        path.write_text(text, encoding="utf-8")


def extract(out_dir, paths):
    out = Path(out_dir)
    lines = []
    for name, block in programs_of(paths).items():
        source = block.options.get("file", f"{name}.cpp")
        write_if_changed(out / name / source, block.text)
        executable = Path(block.options["program"])
        lines.append(
            f'qor_doc_program({name} "{out / name}" "{source}" "{executable.parent}" '
            f'{block.options.get("link", "harness_main")})'
        )
    if not lines:
        raise SystemExit("no program blocks found in " + " ".join(paths))
    write_if_changed(out / "programs.cmake", "\n".join(lines) + "\n")


def check_sh_blocks(paths):
    for path in paths:
        for block in blocks_of(path):
            if block.language == "sh" and not ({"run", "not-run"} & block.options.keys()):
                raise SystemExit(f"{block.where()}: a ```sh block says `run` or `not-run`")


TIME = re.compile(r"\b\d+\.\d+s\b")
EXEC_TIME = re.compile(r'"exec_time": \d+(\.\d+)?')
SHARDS_DIR = re.compile(r"(/run-shards\.)[A-Za-z0-9]{6}\b")
SHELL_SIGNAL_NOTE = re.compile(r"^bash: line \d+: +\d+ ")
THREAD_ID = re.compile(r"(thread '[^']*') \(\d+\)")
TEST_LINE = re.compile(r"^test \S+ .*\.\.\. ")


def normalised(text, directory):
    """`directory` is left out of paths, whether they are written absolute or
    relative to the build's directory (`tests/doc_examples/NAME/...`)."""
    own = re.compile(r"[^\s'`\"]*/" + re.escape(Path(directory).name) + "/|" + re.escape(directory.rstrip("/") + "/"))
    lines = []
    for line in own.sub("", text).splitlines():
        if SHELL_SIGNAL_NOTE.match(line):
            continue
        line = EXEC_TIME.sub('"exec_time": N.NN', TIME.sub("N.NNs", line))
        line = SHARDS_DIR.sub(r"\1XXXXXX", THREAD_ID.sub(r"\1 (TID)", line)).rstrip()
        lines.append(line)
    while lines and not lines[-1]:
        lines.pop()
    result, run = [], []
    for line in lines + [None]:
        if line is not None and TEST_LINE.match(line):
            run.append(line)
            continue
        result.extend(sorted(run))
        run = []
        if line is not None:
            result.append(line)
    return result


def console_commands(block):
    """(command, expected output) pairs of a console block."""
    commands = []
    for line in block.text.splitlines():
        if line.startswith("$ "):
            commands.append([line[2:], []])
        elif commands:
            commands[-1][1].append(line)
        else:
            raise SystemExit(f"{block.where()}: a console block starts with a `$ ` line")
    return [(command, "\n".join(output)) for command, output in commands]


def run_command(command, directory, environment):
    done = subprocess.run(
        ["bash", "-c", command],
        cwd=directory,
        env=environment,
        stdout=subprocess.PIPE,
        stderr=subprocess.STDOUT,
        text=True,
        timeout=300,
    )
    return done.stdout


def compare(block, command, expected, actual, directory):
    want = normalised(expected, directory)
    got = normalised(actual, directory)
    if want == got:
        print(f"ok: {block.where()}: $ {command}")
        return True
    print(f"FAILED: {block.where()}: $ {command} prints another text (- guide, + run):")
    sys.stdout.writelines(line + "\n" for line in difflib.unified_diff(want, got, lineterm="", n=2))
    return False


def clean_environment():
    """The caller's environment without the harness's settings, so that a
    developer's QOR_BACKTRACE or QOR_TEST_THREADS does not change the output."""
    return {
        key: value
        for key, value in os.environ.items()
        if not key.startswith(("QOR_", "TEST_", "GTEST_", "TESTBRIDGE_")) and key != "XML_OUTPUT_FILE"
    }


def run(out_dir, output_dir, source_dir, paths):
    check_sh_blocks(paths)
    ok = True
    ran = 0
    environment = clean_environment()
    for path in paths:
        directory = None
        for block in blocks_of(path):
            if block.language == "cpp" and "program" in block.options:
                directory = str(Path(out_dir) / program_name(block))
            if block.language != "console":
                continue
            if block.options.get("in") == "checkout":
                where = source_dir
            elif directory is None:
                raise SystemExit(f"{block.where()}: no program block above this console block")
            else:
                where = directory
            for command, expected in console_commands(block):
                if where == source_dir:
                    command = command.replace("target/debug/", output_dir.rstrip("/") + "/")
                ok &= compare(block, command, expected, run_command(command, where, environment), where)
                ran += 1
    if ran == 0:
        raise SystemExit("no console blocks found in " + " ".join(paths))
    return ok


def shell(prefix, work_dir, paths):
    check_sh_blocks(paths)
    ok = True
    environment = clean_environment()
    for path in paths:
        blocks = blocks_of(path)
        project = [b for b in blocks if "file" in b.options]
        scripts = [b for b in blocks if b.language == "sh" and "run" in b.options]
        if not scripts:
            continue
        directory = Path(work_dir) / Path(path).stem
        subprocess.run(["rm", "-rf", str(directory)], check=True)
        for block in project:
            write_if_changed(directory / block.options["file"], block.text)
        for block in scripts:
            script = block.text.replace("/opt/qor", prefix)
            print(f"== {block.where()}:\n{script}", end="", flush=True)
            done = subprocess.run(["bash", "-euo", "pipefail", "-c", script], cwd=directory, env=environment)
            if done.returncode != 0:
                print(f"FAILED: {block.where()}: the commands ended with status {done.returncode}")
                ok = False
        current = None
        for block in blocks:
            if block.language == "cpp" and "program" in block.options:
                current = block
            if block.language != "console" or current is None or "file" not in current.options:
                continue
            for command, expected in console_commands(block):
                ok &= compare(block, command, expected, run_command(command, directory, environment), str(directory))
    return ok


def main(argv):
    if len(argv) < 2:
        raise SystemExit(__doc__)
    command = argv[1]
    if command == "extract" and len(argv) >= 4:
        extract(argv[2], argv[3:])
        return 0
    if command == "run" and len(argv) >= 6:
        return 0 if run(argv[2], argv[3], argv[4], argv[5:]) else 1
    if command == "shell" and len(argv) >= 5:
        return 0 if shell(argv[2], argv[3], argv[4:]) else 1
    raise SystemExit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
