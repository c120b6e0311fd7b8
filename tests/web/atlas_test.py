#!/usr/bin/python3
"""The page's interface atlases (web/atlas.py): every picture's kept pixels exactly as they are,
nothing but fully transparent pixels trimmed away, its own size and offset in its rect, and no two
pictures closer than the padding. Fixtures are small pictures made with ImageMagick."""
import os
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'web'))
import atlas  # noqa: E402


def magick(*args):
    return subprocess.run(['convert', *args], check=True, capture_output=True).stdout


def rgba(path, x, y, w, h):
    return magick(path, '-crop', '%dx%d+%d+%d' % (w, h, x, y), '+repage', '-depth', '8', 'rgba:-')


class AtlasTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        d = cls.tmp.name
        cls.files = {}

        def make(name, size, *draw):
            path = os.path.join(d, name + '.png')
            magick('-size', size, 'xc:none', *draw, path)
            cls.files[name] = path

        # A block with a half-transparent corner pixel, far from the edges.
        make('block', '40x30', '-fill', 'red', '-draw', 'rectangle 6,7 15,14',
             '-fill', '#00f8', '-draw', 'point 5,20')
        # Opaque to every edge: nothing to trim.
        make('opaque', '16x12', '-fill', '#3a6', '-draw', 'rectangle 0,0 15,11')
        # Nothing visible at all: kept whole.
        make('empty', '9x9')
        # Touching one edge only.
        make('edge', '64x10', '-fill', 'yellow', '-draw', 'rectangle 50,0 63,3')
        # An antialiased disc: many alpha levels.
        make('disc', '33x33', '-fill', 'purple', '-draw', 'circle 16,16 16,4')
        cls.work = os.path.join(d, 'work')
        os.makedirs(cls.work)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def check(self, count, pad, margin):
        atlases = atlas.build(list(self.files.values()), self.work, count=count, pad=pad, margin=margin)
        self.assertEqual(len(atlases), count)
        seen = {}
        for n, (data, rects) in enumerate(atlases):
            png = os.path.join(self.work, 'got-%d.png' % n)
            with open(png, 'wb') as f:
                f.write(data)
            aw, ah = atlas.png_size(png)
            for path, rect in rects.items():
                self.assertNotIn(path, seen, 'a picture in two atlases')
                seen[path] = (n, rect)
                x, y, w, h = rect[:4]
                left, top, fw, fh = rect[4:] if len(rect) > 4 else (0, 0, w, h)
                self.assertEqual((fw, fh), atlas.png_size(path), path)
                self.assertTrue(0 <= x and x + w <= aw and 0 <= y and y + h <= ah, (path, rect, aw, ah))
                # The kept part, pixel for pixel.
                self.assertEqual(rgba(png, x, y, w, h), rgba(path, left, top, w, h), path)
                # Everything trimmed away was fully transparent.
                rest = magick(path, '-alpha', 'extract', '-fill', 'black', '-draw',
                              'rectangle %d,%d %d,%d' % (left, top, left + w - 1, top + h - 1),
                              '-format', '%[fx:maxima]', 'info:')
                self.assertEqual(float(rest), 0, path)
            # No two pictures of an atlas closer than the padding.
            boxes = [r[:4] for r in rects.values()]
            for i, a in enumerate(boxes):
                for b in boxes[i + 1:]:
                    apart = (a[0] + a[2] + pad <= b[0] or b[0] + b[2] + pad <= a[0] or
                             a[1] + a[3] + pad <= b[1] or b[1] + b[3] + pad <= a[1])
                    self.assertTrue(apart, (a, b))
        self.assertEqual(set(seen), set(self.files.values()))
        return {name: seen[path][1] for name, path in self.files.items()}

    def test_packs_exact_pixels_into_one_or_more_atlases(self):
        for count, pad, margin in ((1, 2, 0), (1, 2, 3), (2, 2, 1), (3, 4, 2)):
            with self.subTest(count=count, pad=pad, margin=margin):
                rects = self.check(count, pad, margin)
                # The block keeps `margin` clear pixels around what it shows; the opaque and the
                # empty pictures are kept whole, with a plain rect.
                self.assertEqual(rects['block'][2:4], [11 + 2 * margin, 14 + 2 * margin])
                self.assertEqual(rects['block'][4:6], [5 - margin, 7 - margin])
                self.assertEqual(len(rects['opaque']), 4)
                self.assertEqual(len(rects['empty']), 4)
                self.assertEqual(rects['edge'][4:6], [50 - margin, 0])


if __name__ == '__main__':
    unittest.main()
