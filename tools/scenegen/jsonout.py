"""Writes scene data readably and compactly: objects indented one member a line, lists of numbers
on one line, and small flat objects (mesh parts, wheels, references) on one line each."""
import json


def _flat(v):
    if isinstance(v, dict):
        return all(not isinstance(x, (dict, list)) or (isinstance(x, list) and _scalars(x)) for x in v.values())
    return False


def _scalars(v):
    return all(not isinstance(x, (dict, list)) for x in v)


def dumps(value, indent=0):
    pad = " " * indent
    inner = " " * (indent + 1)
    if isinstance(value, dict):
        if not value:
            return "{}"
        if _flat(value) and len(json.dumps(value)) <= 160:
            return json.dumps(value, separators=(", ", ": "))
        items = ["%s%s: %s" % (inner, json.dumps(k), dumps(v, indent + 1)) for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(value, list):
        if not value:
            return "[]"
        if _scalars(value):
            return json.dumps(value, separators=(", ", ": "))
        items = [inner + dumps(v, indent + 1) for v in value]
        return "[\n" + ",\n".join(items) + "\n" + pad + "]"
    return json.dumps(value)
