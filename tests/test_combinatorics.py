import math

import pytest
from hypothesis import given
from hypothesis import strategies as st

from Arcwright import bernstein_polynomial, combination, factorial
from reference import bernstein, bits, combination as model_combination
from reference import factorial as model_factorial

INT32 = st.integers(-(2**31), 2**31 - 1)


@pytest.mark.parametrize(
    "x, expected",
    [
        (0, 1),
        (1, 1),
        (-7, 1),
        (-(2**31), 1),
        (20, 2432902008176640000),
        (21, 14197454024290336768),
        (65, 9223372036854775808),
        (66, 0),
        (1000, 0),
        (2**31 - 1, 0),
    ],
)
def test_factorial_values(x, expected):
    assert factorial(x) == expected


def test_factorial_grid_against_wrapped_product():
    for n in range(-5, 140):
        assert factorial(n) == (math.factorial(n) % 2**64 if n > 1 else 1), n


@pytest.mark.parametrize(
    "n, k, expected",
    [
        (20, 10, 184756),
        (5, 0, 1),
        (5, 5, 1),
        (0, 0, 1),
        (3, 5, 0),
        (0, 1, 1),
        (21, 10, 98014),
        (21, 1, 5),
    ],
)
def test_combination_values(n, k, expected):
    assert combination(n, k) == expected


def test_combination_grid_against_reference():
    for n in range(-4, 70):
        for k in range(-4, 70):
            expected = model_combination(n, k)
            if expected is None:
                with pytest.raises(ZeroDivisionError):
                    combination(n, k)
            else:
                assert combination(n, k) == expected, (n, k)
            if 0 <= k <= n <= 20:
                assert combination(n, k) == math.comb(n, k)


@given(INT32, INT32)
def test_combination_any_int32(n, k):
    expected = model_combination(n, k)
    if expected is None:
        with pytest.raises(ZeroDivisionError):
            combination(n, k)
    else:
        assert combination(n, k) == expected


@pytest.mark.parametrize(
    "call, args",
    [
        (combination, (66, 0)),
        (combination, (100, 50)),
        (combination, (3, 70)),
        (bernstein_polynomial, (0, 66, 0.5)),
        (bernstein_polynomial, (50, 100, 0.25)),
    ],
)
def test_divisor_wrapping_to_zero(call, args):
    with pytest.raises(ZeroDivisionError) as caught:
        call(*args)
    message = str(caught.value)
    assert message.startswith("%s(%s, %s" % (call.__name__, args[0], args[1]))
    assert "wraps to zero modulo 2**64" in message


@pytest.mark.parametrize(
    "i, n, t, expected",
    [
        (1, 2, 0.5, 0.5),
        (2, 4, 0.25, 0.2109375),
        (10, 19, 0.5, 0.17619705200195312),
        (1, 3, 0.1, 0.24299998581409454),
        (0, 0, 0.3, 1.0),
        (0, 0, math.inf, 1.0),
        (0, 0, math.nan, 1.0),
        (0, 3, 0.0, 1.0),
        (3, 3, 1.0, 1.0),
        (3, 2, 0.5, 0.0),
        (3, 2, 1.0, math.nan),
    ],
)
def test_bernstein_values(i, n, t, expected):
    assert bits(bernstein_polynomial(i, n, t)) == bits(expected)


def check_bernstein(i, n, t):
    expected = bernstein(i, n, t)
    if expected is None:
        with pytest.raises(ZeroDivisionError):
            bernstein_polynomial(i, n, t)
    else:
        assert bits(bernstein_polynomial(i, n, t)) == bits(expected)


@given(
    st.integers(-3, 25),
    st.integers(-3, 25),
    st.floats(allow_nan=True, allow_infinity=True),
)
def test_bernstein_against_reference(i, n, t):
    check_bernstein(i, n, t)


@given(INT32, INT32, st.floats(-2, 2, width=32))
def test_bernstein_any_int32(i, n, t):
    check_bernstein(i, n, t)


@pytest.mark.parametrize(
    "call, args, error",
    [
        (factorial, (), TypeError),
        (factorial, (1, 2), TypeError),
        (factorial, (2.0,), TypeError),
        (factorial, ("3",), TypeError),
        (factorial, (2**31,), OverflowError),
        (combination, (5,), TypeError),
        (combination, (5, -(2**31) - 1), OverflowError),
        (bernstein_polynomial, (1, 2), TypeError),
        (bernstein_polynomial, (1, 2, "0.5"), TypeError),
        (bernstein_polynomial, (1.0, 2, 0.5), TypeError),
    ],
)
def test_parser_errors(call, args, error):
    with pytest.raises(error):
        call(*args)
