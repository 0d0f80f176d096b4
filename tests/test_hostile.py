"""Hostile inputs, each run in a child interpreter so that a crash fails the
test instead of ending the run. Every script prints "ok" as its last line."""

import pytest

from conftest import EMULATED

PRELUDE = """
import gc, sys, threading, warnings
import Arcwright, Tintwell
from Arcwright import bezier_curve, rational_bezier_curve, GraphicsError
from Arcwright import bezier_curve_points, rational_bezier_curve_points
warnings.simplefilter("ignore", DeprecationWarning)

def expect(error, call, *args):
    try:
        call(*args)
    except error as caught:
        return caught
    raise AssertionError("no %s from %r" % (error.__name__, args))
"""

SCENARIOS = {
    "index empties the lists, closed forms": """
        for count in range(2, 6):
            for victim in range(count):
                points = [[k, k] for k in range(count)]
                class Emptying:
                    def __index__(self):
                        del points[:]
                        for point in kept:
                            del point[:]
                        gc.collect()
                        return 5
                kept = list(points)
                points[victim] = [Emptying(), Emptying()]
                kept = list(points)
                result = bezier_curve(0.5, points)
                del kept
                assert len(result) == 2, result
        """,
    "index empties the lists, Bernstein sum": """
        for count in (1, 6, 13, 20):
            for victim in range(count):
                points = [[k, k] for k in range(count)]
                class Emptying:
                    def __index__(self):
                        for point in points:
                            del point[:]
                        del points[:]
                        gc.collect()
                        return 5
                points[victim] = [Emptying(), Emptying()]
                if victim == count - 1:
                    assert len(bezier_curve(0.5, points)) == 2
                else:
                    expect(IndexError, bezier_curve, 0.5, points)
        """,
    "int replaces the lists, rational": """
        for count in (1, 4, 20):
            for victim in range(count):
                points = [[k, k] for k in range(count)]
                weights = [1.0] * count
                class Replacing:
                    def __int__(self):
                        points[:] = [None]
                        weights[:] = [None]
                        gc.collect()
                        return 1
                points[victim] = [Replacing(), Replacing()]
                try:
                    rational_bezier_curve(0.25, points, weights)
                except (IndexError, GraphicsError):
                    pass
        """,
    "index shortens only the weights, rational": """
        for count in (2, 5, 20):
            for victim in range(count):
                points = [[k, k] for k in range(count)]
                # Weights of their own, freed when the list lets them go.
                weights = [float(k) + 1.5 for k in range(count)]
                class Shortening:
                    def __index__(self):
                        del weights[victim:]
                        gc.collect()
                        return 5
                points[victim] = [Shortening(), 0]
                if victim == count - 1:
                    assert len(rational_bezier_curve(0.5, points, weights)) == 2
                else:
                    expect(IndexError, rational_bezier_curve, 0.5, points,
                           weights)
                    weights[:] = [float(k) + 1.5 for k in range(count)]
                    expect(IndexError, rational_bezier_curve_points, [0.5],
                           points, weights)
        """,
    "index frees the point and its own coordinate": """
        class Vanishing:
            def __index__(self):
                holder.clear()
                gc.collect()
                return 9
        for count in (2, 6):
            holder = [[Vanishing(), Vanishing()]]
            points = holder * 1 + [[0, 0]] * (count - 1)
            holder = points
            try:
                bezier_curve(0.0, points)
            except IndexError:
                assert count == 6
            holder = [[Vanishing(), Vanishing()]]
            try:
                rational_bezier_curve(0.0, holder, [1.0])
            except IndexError:
                pass
        """,
    "repr raises while a message is composed": """
        class Hostile:
            def __repr__(self):
                raise MemoryError("repr")
        cases = [
            (bezier_curve, (0.5, Hostile())),
            (bezier_curve, (0.5, [Hostile(), [0, 0]])),
            (bezier_curve, (0.5, [[Hostile(), 0], [0, 0]])),
            (bezier_curve, (0.5, [[0, Hostile()], [0, 0]])),
            (bezier_curve, (0.5, [[0, 0]] * 5 + [Hostile()])),
            (bezier_curve, (0.5, [[0, 0]] * 5 + [[0, Hostile()]])),
            (rational_bezier_curve, (0.5, Hostile(), [])),
            (rational_bezier_curve, (0.5, [], Hostile())),
            (rational_bezier_curve, (0.5, [Hostile()], [1.0])),
            (rational_bezier_curve, (0.5, [[0, 0]], [Hostile()])),
            (rational_bezier_curve, (0.5, [[Hostile(), 0]], [1.0])),
        ]
        for call, args in cases:
            caught = expect(GraphicsError, call, *args)
            assert caught.args == (), caught.args
            assert isinstance(caught.__context__, MemoryError)
            # The reason keeps its traceback, down to the failing __repr__.
            traceback = caught.__context__.__traceback__
            assert traceback is not None, (call, args)
            while traceback.tb_next:
                traceback = traceback.tb_next
            assert traceback.tb_frame.f_code.co_name == "__repr__"
        """,
    "repr mutates the lists while a message is composed": """
        points = []
        class Clearing:
            def __repr__(self):
                points.clear()
                gc.collect()
                return "Clearing()"
        for count in (2, 6):
            points[:] = [[0, 0]] * (count - 1) + [["x", Clearing()]]
            caught = expect(GraphicsError, bezier_curve, 0.5, points)
            assert "Clearing()" in caught.args[0]
        """,
    "self-referencing lists": """
        loop = []
        loop.append(loop)
        caught = expect(GraphicsError, bezier_curve, 0.5, loop)
        assert "[[...]]" in caught.args[0]
        point = [0]
        point.append(point)
        for count in (2, 6):
            expect(GraphicsError, bezier_curve, 0.5, [point] * count)
        expect(GraphicsError, rational_bezier_curve, 0.5, loop, loop)
        weights = [1.0]
        weights.append(weights)
        expect(GraphicsError, rational_bezier_curve, 0.5, [[0, 0]] * 2, weights)
        """,
    "a million elements": """
        big = [[1, 2]] * 10**6
        expect(GraphicsError, bezier_curve, 0.5, big)
        expect(GraphicsError, rational_bezier_curve, 0.5, big, [1.0] * 10**6)
        wide = [[1, 2] + [0] * 10**6] * 6
        assert bezier_curve(0.5, wide) == [1.0, 2.0]
        huge = [[10**6, 10**6]] * 3
        assert bezier_curve(0.5, huge) == [1e6, 1e6]
        """,
    "many parameters: conversions that empty the lists and the parameters": """
        from array import array
        for count in (1, 3, 6, 20):
            for victim in range(count):
                points = [[k, k] for k in range(count)]
                weights = [1.0] * count
                ts = [k / 10 for k in range(11)]
                buffer = array("d", ts)
                class Emptying:
                    def __index__(self):
                        for point in points:
                            del point[:]
                        del points[:]
                        del weights[:]
                        del ts[:]
                        try:
                            del buffer[:]
                        except BufferError:
                            pass
                        gc.collect()
                        return 5
                points[victim] = [Emptying(), Emptying()]
                kept = list(points)
                for call, args in ((bezier_curve_points, (ts, points)),
                                   (bezier_curve_points, (buffer, points)),
                                   (rational_bezier_curve_points,
                                    (ts, points, weights))):
                    try:
                        result = call(*args)
                    except (IndexError, GraphicsError):
                        continue
                    assert all(len(point) == 2 for point in result)
                del kept
        """,
    "many parameters: parameters that change the lists and themselves": """
        points = [[k, k] for k in range(8)]
        weights = [1.0] * 8
        ts = []
        class Parameter:
            def __float__(self):
                points.clear()
                weights.clear()
                ts.clear()
                gc.collect()
                return 0.5
        ts[:] = [Parameter(), 0.25, Parameter()]
        assert len(bezier_curve_points(ts, points)) == 1
        points[:] = [[k, k] for k in range(8)]
        ts[:] = [Parameter(), 0.25]
        assert len(rational_bezier_curve_points(ts, points, [1.0] * 8)) == 1
        def parameters():
            yield 0.5
            points.clear()
            gc.collect()
            yield 0.25
            raise KeyError("part-way")
        points[:] = [[k, k] for k in range(8)]
        caught = expect(KeyError, bezier_curve_points, parameters(), points)
        """,
    "many parameters: a million of them": """
        from array import array
        points = [[k, -k] for k in range(20)]
        count = MILLION
        ts = array("d", [k / count for k in range(count)])
        result = bezier_curve_points(ts, points)
        assert len(result) == count and result[0] == [0.0, 0.0]
        assert result[-1] == bezier_curve(ts[-1], points)
        del result
        result = rational_bezier_curve_points(
            (k / count for k in range(count)), points[:4], [1.0] * 4)
        assert len(result) == count
        """,
    "into: parameters that resize or free out's memory": """
        from array import array
        from Arcwright import bezier_curve_points_into
        from Arcwright import rational_bezier_curve_points_into
        points = [[k, -k] for k in range(8)]
        attacks = [
            lambda out: out.extend([0.0] * 10**5),
            lambda out: out.__delitem__(slice(None)),
            lambda out: out.frombytes(bytes(8)),
            lambda out: out.pop(),
        ]
        for attack in attacks:
            for code in ("f", "d"):
                out = array(code, [7.0] * 2 * 50)
                class Parameter:
                    def __float__(self):
                        attack(out)
                        gc.collect()
                        return 0.5
                ts = [0.25] * 49 + [Parameter()]
                expect(BufferError, bezier_curve_points_into, ts, points, out)
                assert list(out) == [7.0] * 100
                def parameters():
                    yield 0.5
                    attack(out)
                    yield 0.25
                expect(BufferError, rational_bezier_curve_points_into,
                       parameters(), points, [1.0] * 8, out)
                assert list(out) == [7.0] * 100
        # Through a memoryview: releasing it while the call writes into it.
        storage = bytearray(8 * 4)
        view = memoryview(storage).cast("f")
        class Releasing:
            def __float__(self):
                view.release()
                storage.extend(bytes(10**5))
                return 0.5
        try:
            bezier_curve_points_into([Releasing(), 0.5], points, view)
        except BufferError:
            pass
        else:
            raise AssertionError("the export did not hold")
        assert storage == bytearray(8 * 4)
        """,
    "into: a million parameters, out shared with ts": """
        from array import array
        from Arcwright import bezier_curve_points_into
        points = [[k, -k] for k in range(20)]
        count = MILLION
        out = array("d", [k / count for k in range(count)] + [0.0] * count)
        expected = bezier_curve_points(out[:count], points)
        bezier_curve_points_into(memoryview(out)[:count], points, out)
        assert out[:2] == array("d", expected[0])
        assert out[-2:] == array("d", expected[-1])
        assert all(out[2 * k:2 * k + 2] == array("d", expected[k])
                   for k in range(0, count, 9973))
        """,
    "colour texts of megabytes": """
        for size in (2**20, 8 * 2**20):
            text = b"#" + b"f" * size
            caught = expect(ValueError, Tintwell.ColourHex, text)
            assert len(str(caught)) < 1000
            expect(TypeError, Tintwell.ColourHex, "#" * size)
        colour = Tintwell.ColourHex(b"#123456")
        expect(ValueError, colour.__init__, b"#" * 2**22)
        assert colour.colour == "#123456"
        """,
    "deep recursion through a coordinate": """
        depth = [0]
        class Recursing:
            def __index__(self):
                depth[0] += 1
                if depth[0] < 50:
                    bezier_curve(0.5, [[Recursing(), 0], [0, 0]] * 3)
                return 1
        bezier_curve(0.5, [[Recursing(), 0]] * 6)
        """,
    "threads call both modules at once": """
        sys.setswitchinterval(1e-6)
        errors = []
        shared = [[k, k] for k in range(8)]
        class Yielding:
            def __index__(self):
                shared.reverse()
                return 3
        def work(seed):
            try:
                for k in range(3000):
                    points = shared[: 2 + (seed + k) % 7]
                    bezier_curve(k / 3000, points)
                    rational_bezier_curve(0.5, points, [1.0] * len(points))
                    bezier_curve(0.5, [[Yielding(), 1]] * (1 + k % 8))
                    c = Tintwell.ColourCMYK(k % 101, seed, 3, 4)
                    assert Tintwell.ColourHex(c.colour.encode()).red == c.red
                    try:
                        bezier_curve(0.5, [(1, 2)] * (k % 25))
                    except GraphicsError:
                        pass
            except BaseException as error:
                errors.append(error)
        threads = [threading.Thread(target=work, args=(n,)) for n in range(8)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        assert not errors, errors
        """,
}


@pytest.mark.parametrize("name", sorted(SCENARIOS))
def test_hostile(name, run_isolated):
    body = "\n".join(
        line[8:] if line.startswith("        ") else line
        for line in SCENARIOS[name].splitlines()
    )
    # Under emulation the scale scenarios take a tenth of a million: the
    # same paths, at a twentieth of the speed.
    million = "MILLION = %d\n" % (10**5 if EMULATED else 10**6)
    result = run_isolated(PRELUDE + million + body + "\nprint('ok')\n")
    assert result.returncode == 0, result.stderr[-3000:]
    assert result.stdout.strip().splitlines()[-1] == "ok", result.stdout
