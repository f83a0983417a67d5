#!/usr/bin/env python3
"""Writes keyed-archive seeds of hostile shapes into fuzz/corpus/keyedarchive:
objects shared along many paths (at the property-list level and at the archive's
own level), property-list containers nested far deeper than any reader's stack,
and archive containers nested past the decoder's depth limit. Run it again after
changing a shape; the files are committed."""
import os
import struct
import sys


class Bplist:
    """A binary property list written object by object; references and offsets
    take 4 bytes."""

    def __init__(self):
        self.objects = []

    def add(self, encoded):
        self.objects.append(encoded)
        return len(self.objects) - 1

    @staticmethod
    def sized(marker, n):
        if n < 15:
            return bytes([marker | n])
        return bytes([marker | 0x0F, 0x12]) + struct.pack(">I", n)

    def text(self, s):
        b = s.encode("ascii")
        return self.add(self.sized(0x50, len(b)) + b)

    def uid(self, n):
        return self.add(b"\x83" + struct.pack(">I", n))

    def integer(self, n):
        return self.add(b"\x12" + struct.pack(">I", n))

    def array(self, refs):
        return self.add(self.sized(0xA0, len(refs)) + b"".join(struct.pack(">I", r) for r in refs))

    def dict(self, entries):
        return self.add(self.sized(0xD0, len(entries))
                        + b"".join(struct.pack(">I", k) for k, _ in entries)
                        + b"".join(struct.pack(">I", v) for _, v in entries))

    def class_entry(self, name):
        n = self.text(name)
        return self.dict([(self.text("$classname"), n), (self.text("$classes"), self.array([n]))])

    def archive(self, objects, top_extra=()):
        all_objects = [self.text("$null")] + list(objects)
        top = self.dict([(self.text("$archiver"), self.text("NSKeyedArchiver")),
                         (self.text("$version"), self.integer(100000)),
                         (self.text("$top"), self.dict([(self.text("root"), self.uid(1))] + list(top_extra))),
                         (self.text("$objects"), self.array(all_objects))])
        out = bytearray(b"bplist00")
        table = bytearray()
        for o in self.objects:
            table += struct.pack(">I", len(out))
            out += o
        offset = len(out)
        out += table
        out += bytes(6) + bytes([4, 4]) + struct.pack(">QQQ", len(self.objects), top, offset)
        return bytes(out)


def shared_archive_containers(levels):
    """NSArray objects 1..levels, each holding the next one twice."""
    b = Bplist()
    class_key, objects_key = b.text("$class"), b.text("NS.objects")
    objects = []
    for i in range(1, levels + 1):
        nxt = b.uid(i + 1 if i < levels else 0)
        objects.append(b.dict([(class_key, b.uid(levels + 1)), (objects_key, b.array([nxt, nxt]))]))
    objects.append(b.class_entry("NSArray"))
    return b.archive(objects)


def nested_archive_containers(levels):
    b = Bplist()
    class_key, objects_key = b.text("$class"), b.text("NS.objects")
    objects = []
    for i in range(1, levels + 1):
        objects.append(b.dict([(class_key, b.uid(levels + 1)),
                               (objects_key, b.array([b.uid(i + 1 if i < levels else 0)]))]))
    objects.append(b.class_entry("NSArray"))
    return b.archive(objects)


def plist_shapes_beside_the_root(nested, shared):
    """An empty NSArray as root; in "$top" beside it, property-list dictionaries
    nested `nested` deep and arrays sharing their element `shared` levels deep."""
    b = Bplist()
    key = b.text("k")
    inner = b.dict([])
    for _ in range(nested):
        inner = b.dict([(key, inner)])
    fan = b.array([])
    for _ in range(shared):
        fan = b.array([fan, fan])
    empty = b.dict([(b.text("$class"), b.uid(2)), (b.text("NS.objects"), b.array([]))])
    return b.archive([empty, b.class_entry("NSArray")],
                     [(b.text("nested"), inner), (b.text("shared"), fan)])


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "corpus", "keyedarchive")
    seeds = {
        "hostile-shared-containers.archive": shared_archive_containers(40),
        "hostile-nested-containers.archive": nested_archive_containers(100),
        "hostile-plist-shapes.archive": plist_shapes_beside_the_root(3000, 40),
    }
    for name, data in seeds.items():
        with open(os.path.join(root, name), "wb") as f:
            f.write(data)
        print(f"{name}: {len(data)} bytes", file=sys.stderr)


if __name__ == "__main__":
    main()
