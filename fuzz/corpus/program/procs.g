proc f(x); local y; y = x .* 2; retp(y); endp;
proc (0) = g(a); print a; endp;
proc (2) = h(a, b); retp(a + b, a - b); endp;
z = f(seqa(1, 1, 3)); g(z'); { u, v } = h(3, 4); print u v;
proc fact(n); if n <= 1; retp(1); endif; retp(n * fact(n - 1)); endp; fact(10);
