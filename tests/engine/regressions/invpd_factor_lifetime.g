x = {4 2 1, 2 5 3, 1 3 6}; inv(x); invpd(x); chol(x); det(x); solpd(ones(3,1), x);
y = seqa(1, 1, 5); X = ones(5, 1) ~ seqa(1, 2, 5); olsqr(y, X); y / X;
sumc(x); prodc(x); meanc(x); maxc(x); minc(x); cumsumc(x); stdc(x); sortc(x, 2); vec(x); diag(x);
m = miss(x, 2); ismiss(m); missrv(m, 0); round(2.5) ~ floor(-1.5) ~ ceil(1.2) ~ trunc(-1.7);
sqrt(4) ~ exp(0) ~ ln(1) ~ log(100) ~ abs(-3); 7 % 3; -7 % 3; reshape(seqa(1,1,6), 3, 2);
rndseed 42; rndu(2, 2); rndn(2, 2); eye(2); zeros(0, 0); { 1 . 3 };
