"""Runs a family check written in Python once per request, all in this one
interpreter: a test starts a check for each of its cases, and starting an
interpreter costs more than a check's run over a small tree.

Each request is a line on stdin: the arguments of the check, separated by
the unit separator (0x1f). The check runs as its own main program would
(a fresh module, sys.argv set, its exit status kept); what it printed, on
stdout and stderr, goes to the file named first on the command line, and
its exit status is written as a line on stdout.

Usage: python3 check-runner.py <output-file> <check-script>"""
import contextlib
import io
import runpy
import sys

sys.dont_write_bytecode = True


def run(check, args):
    said = io.StringIO()
    status = 0
    with contextlib.redirect_stdout(said), contextlib.redirect_stderr(said):
        sys.argv = [check] + args
        try:
            runpy.run_path(check, run_name='__main__')
        except SystemExit as end:
            if isinstance(end.code, int):
                status = end.code
            elif end.code is not None:
                print(end.code, file=sys.stderr)
                status = 1
        except Exception as fault:  # a fault of the check fails its case, as its crash would
            print(f'{check}: {type(fault).__name__}: {fault}', file=sys.stderr)
            status = 1
    return status, said.getvalue()


def main():
    output, check = sys.argv[1], sys.argv[2]
    for request in sys.stdin:
        status, said = run(check, request.rstrip('\n').split('\x1f'))
        with open(output, 'w', encoding='utf-8') as f:
            f.write(said)
        print(status, flush=True)


if __name__ == '__main__':
    main()
