"""Hypothesis strategies for curve inputs, shared by the curve tests."""

from hypothesis import strategies as st

from conftest import Index

INT64 = st.integers(-(2**63), 2**63 - 1)

# Floats whose truncation fits in 64 bits; 2**63 itself does not.
COORDINATE_FLOATS = st.floats(-(2.0**63), 2.0**63, exclude_max=True)

COORDINATES = st.one_of(
    st.integers(-1000, 1000),
    INT64,
    st.booleans(),
    COORDINATE_FLOATS,
    INT64.map(Index),
)

PARAMETERS = st.one_of(
    st.floats(0, 1, width=32),
    st.floats(-4, 4),
    st.floats(allow_nan=True, allow_infinity=True),
)

GOOD_POINTS = st.builds(
    lambda x, y, rest: [x, y] + rest,
    COORDINATES,
    COORDINATES,
    st.lists(st.integers(), max_size=1),
)

BAD_POINTS = st.one_of(
    st.tuples(st.integers(), st.integers()),
    st.just(7),
    st.just(None),
    st.builds(lambda x: [x], COORDINATES),
    st.just([]),
    st.builds(lambda x: [x, "b"], COORDINATES),
    st.builds(lambda y: ["a", y], COORDINATES),
)

POINTS = st.one_of(GOOD_POINTS, GOOD_POINTS, GOOD_POINTS, BAD_POINTS)

WEIGHTS = st.one_of(
    st.floats(-10, 10),
    st.floats(allow_nan=True, allow_infinity=True),
    st.floats(1e-3, 1e3),
)
