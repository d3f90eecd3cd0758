#!/usr/bin/python3
"""Includes in src/ point only down the layers, and no modules include each other.

The layers, lowest first: inside the base the application values, trace and
settings (app), then the content store (data), then page text and the file
codecs (pages, codecs); the install module on them (no windows); above the
base the window layer (ui, then audio), the
features (online and lessons, then exercises) and last the startup. A folder
may include its own folder and any lower layer; an include of a higher layer,
of another folder on the same layer, or of a folder this list does not know,
is reported.

Inside the folders, a module (a .h with its .cpp) may not reach itself again
through the includes of other modules: such a loop makes two modules one in
all but name. Every loop is reported with the modules on it.

usage: layers_check.py <src folder>
"""
import os
import re
import sys

LEVEL = {
    "app": 0,
    "data": 1,
    "pages": 2, "codecs": 2, "progress": 2,
    "install": 2.5,
    "ui": 3, "audio": 4,
    "online": 5, "lessons": 5, "exercises": 6,
    "startup": 7,
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def sources(src):
    """(folder, file name, text) of every .h and .cpp one level below src."""
    for folder in sorted(os.listdir(src)):
        path = os.path.join(src, folder)
        if not os.path.isdir(path):
            continue
        for name in sorted(os.listdir(path)):
            if name.endswith((".h", ".cpp")):
                with open(os.path.join(path, name), encoding="utf-8") as f:
                    yield folder, name, f.read()


def layer_faults(src):
    faults = []
    for folder in sorted(os.listdir(src)):
        if os.path.isdir(os.path.join(src, folder)) and folder not in LEVEL:
            faults.append("%s/: a folder with no layer: add it to %s" % (folder, os.path.basename(__file__)))
    for folder, name, text in sources(src):
        if folder not in LEVEL:
            continue
        for included in INCLUDE.findall(text):
            target = included.split("/")[0] if "/" in included else folder
            if target == folder or target not in LEVEL:
                continue
            if LEVEL[target] > LEVEL[folder]:
                faults.append("%s/%s includes %s/, a higher layer" % (folder, name, target))
            elif LEVEL[target] == LEVEL[folder]:
                faults.append("%s/%s includes %s/, a folder of the same layer" % (folder, name, target))
    return faults


def module_loops(src):
    """Every loop of modules that include each other, as lists of module names."""
    edges = {}
    for folder, name, text in sources(src):
        module = folder + "/" + os.path.splitext(name)[0]
        for included in INCLUDE.findall(text):
            path = included if "/" in included else folder + "/" + included
            target = os.path.splitext(path)[0]
            if target != module and os.path.exists(os.path.join(src, path)):
                edges.setdefault(module, set()).add(target)

    # Tarjan's strongly connected components, iteratively.
    index, low, on_stack, stack, loops = {}, {}, set(), [], []
    counter = 0
    for root in sorted(edges):
        if root in index:
            continue
        work = [(root, iter(sorted(edges.get(root, ()))))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, ())))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    loops.append(sorted(component))
    return sorted(loops)


def main():
    src = sys.argv[1]
    faults = layer_faults(src)
    faults += ["modules include each other: " + " <-> ".join(loop) for loop in module_loops(src)]
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
