"""What the family checks written in Python share: the source folders, the
files a check reads and the program's text with its comments blanked.

A check imports it after `sys.dont_write_bytecode = True`, so no cache is
written into the checkout."""
import os
import re

FOLDERS = ['platform', 'foundation', 'library', 'mainwindow', 'assembly', 'packageeditor', 'plugins']

# A text in quotes, a character, a line comment, a block comment.
TOKENS = re.compile(r'"(?:[^"\\]|\\.)*"?|\'(?:[^\'\\]|\\.)*\'?|//[^\n]*|/\*.*?(?:\*/|\Z)', re.S)
# The same, but a text or character in quotes ends at its line's end.
LINE_TOKENS = re.compile(r'"(?:[^"\\\n]|\\.)*["\n]?|\'(?:[^\'\\\n]|\\.)*[\'\n]?|//[^\n]*|'
                         r'/\*.*?(?:\*/|\Z)', re.S)


def strip_comments(text, quotes_end_at_line_end=False):
    """Comments become blanks (strings are kept); line numbers stay."""
    def blank(m):
        t = m.group(0)
        if t.startswith('//'):
            return ' ' * len(t)
        if t.startswith('/*'):
            return re.sub(r'[^\n]', ' ', t)
        return t
    return (LINE_TOKENS if quotes_end_at_line_end else TOKENS).sub(blank, text)


def source_paths(root, scope, folders=FOLDERS):
    """The files read: those named in scope (relative to root), else every
    source file of the folders."""
    if scope:
        return [os.path.join(root, f) for f in scope]
    return [os.path.join(dirpath, name)
            for folder in folders for dirpath, _, files in sorted(os.walk(os.path.join(root, folder)))
            for name in sorted(files) if name.endswith(('.cpp', '.h'))]
